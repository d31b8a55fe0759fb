// The point list: a listbox that shows only the lines in view, so a million lines scroll and
// select without delay. The lines stay the core's output as UTF-8 bytes with the offsets of
// their starts; a line is decoded only when shown or copied.
//
// Keys: Up, Down, Page Up, Page Down, Home, End move the current line (with Shift they extend the
// selection), Ctrl+A selects every line, Ctrl+C (or the browser's Copy) copies the selected lines,
// one a line. The mouse: a click selects a line, Shift+click extends, a drag selects a range.
'use strict';
globalThis.PmmListView = class PmmListView {
  constructor(element) {
    this.element = element;
    this.bytes = new Uint8Array(0);
    this.decoder = new TextDecoder();
    this.whole = '';  // every line decoded, once asked for
    this.starts = new Uint32Array(1);
    this.count = 0;
    this.anchor = -1;  // where a Shift selection starts
    this.active = -1;  // the current line
    this.rowHeight = 16;
    this.first = 0;  // the first line shown
    element.classList.add('list-view');
    // The listbox scrolls itself (a scrolling part must be reachable by the keyboard).
    this.viewport = element;
    this.spacer = document.createElement('div');
    this.spacer.className = 'list-spacer';
    this.spacer.setAttribute('role', 'none');
    this.rows = document.createElement('div');
    this.rows.className = 'list-rows';
    this.rows.setAttribute('role', 'none');
    element.append(this.spacer, this.rows);
    this.viewport.addEventListener('scroll', () => this.render());
    element.addEventListener('keydown', (e) => this.key(e));
    element.addEventListener('copy', (e) => this.copy(e));
    element.addEventListener('focus', () => {
      if (this.active < 0 && this.count > 0) this.moveTo(0, false);
      this.render();
    });
    this.rows.addEventListener('mousedown', (e) => this.press(e));
    new ResizeObserver(() => this.render()).observe(this.viewport);
  }

  // The lines of UTF-8 `bytes` (starts: the offset of each line's start, then one past the end).
  setLines(bytes, starts) {
    this.bytes = bytes;
    this.whole = null;
    this.starts = starts;
    this.count = starts.length - 1;
    this.anchor = this.active = -1;
    this.viewport.scrollTop = 0;
    this.element.removeAttribute('aria-activedescendant');
    this.render();
  }

  text(from, to) {
    return this.decoder.decode(this.bytes.subarray(from, Math.min(to, this.bytes.length)));
  }

  line(i) {
    return this.text(this.starts[i], this.starts[i + 1] - 1);
  }

  // Every line, as the list holds them (the tests read it).
  get value() {
    if (this.whole === null) this.whole = this.text(0, this.bytes.length);
    return this.whole;
  }

  selection() {
    if (this.active < 0) return null;
    return [Math.min(this.anchor, this.active), Math.max(this.anchor, this.active)];
  }

  selectedText() {
    const s = this.selection();
    if (!s) return '';
    return this.text(this.starts[s[0]], this.starts[s[1] + 1] - 1);
  }

  // Browsers cap an element's height (about 16.7 million pixels in some): beyond that, the
  // scroll position maps onto the lines in proportion.
  scrollRange() {
    return Math.min(this.count * this.rowHeight, 8000000);
  }

  visibleRows() {
    return Math.max(1, Math.floor(this.viewport.clientHeight / this.rowHeight));
  }

  firstForScroll() {
    const range = this.scrollRange() - this.viewport.clientHeight;
    const lines = this.count - this.visibleRows();
    if (range <= 0 || lines <= 0) return 0;
    return Math.min(lines, Math.round((this.viewport.scrollTop / range) * lines));
  }

  scrollToLine(i) {
    const visible = this.visibleRows();
    if (i >= this.first && i < this.first + visible) return;
    const first = i < this.first ? i : i - visible + 1;
    const range = this.scrollRange() - this.viewport.clientHeight;
    const lines = this.count - visible;
    this.viewport.scrollTop = lines <= 0 ? 0 : (first / lines) * range;
  }

  render() {
    this.spacer.style.height = `${this.scrollRange()}px`;
    this.first = this.firstForScroll();
    const visible = this.visibleRows() + 1;
    const end = Math.min(this.count, this.first + visible);
    const s = this.selection();
    const offset = this.viewport.scrollTop;
    const nodes = [];
    for (let i = this.first; i < end; ++i) {
      const row = document.createElement('div');
      row.className = 'list-row';
      row.id = `list-line-${i}`;
      row.setAttribute('role', 'option');
      row.setAttribute('aria-posinset', String(i + 1));
      row.setAttribute('aria-setsize', String(this.count));
      const selected = s !== null && i >= s[0] && i <= s[1];
      row.setAttribute('aria-selected', selected ? 'true' : 'false');
      if (i === this.active) row.classList.add('active');
      row.dataset.line = String(i);
      row.textContent = this.line(i);
      nodes.push(row);
    }
    this.rows.style.transform = `translateY(${offset}px)`;
    this.rows.replaceChildren(...nodes);
    if (this.active >= this.first && this.active < end)
      this.element.setAttribute('aria-activedescendant', `list-line-${this.active}`);
    else this.element.removeAttribute('aria-activedescendant');
  }

  moveTo(i, extend) {
    if (this.count === 0) return;
    i = Math.max(0, Math.min(this.count - 1, i));
    this.active = i;
    if (!extend || this.anchor < 0) this.anchor = i;
    this.scrollToLine(i);
    this.render();
  }

  key(e) {
    if (this.count === 0) return;
    const page = this.visibleRows();
    const at = this.active < 0 ? 0 : this.active;
    const moves = {
      ArrowDown: at + 1, ArrowUp: at - 1, PageDown: at + page, PageUp: at - page,
      Home: 0, End: this.count - 1,
    };
    if (e.key in moves && !e.altKey) {
      e.preventDefault();
      this.moveTo(moves[e.key], e.shiftKey);
    } else if ((e.ctrlKey || e.metaKey) && !e.shiftKey && e.key.toLowerCase() === 'a') {
      e.preventDefault();
      this.anchor = 0;
      this.active = this.count - 1;
      this.render();
    } else if ((e.ctrlKey || e.metaKey) && !e.shiftKey && e.key.toLowerCase() === 'c') {
      e.preventDefault();
      const text = this.selectedText();
      if (navigator.clipboard && text) navigator.clipboard.writeText(text).catch(() => {});
    }
  }

  copy(e) {
    const text = this.selectedText();
    if (!text) return;
    e.preventDefault();
    e.clipboardData.setData('text/plain', text);
  }

  lineAt(event) {
    const row = event.target.closest('.list-row');
    return row ? Number(row.dataset.line) : -1;
  }

  press(e) {
    if (e.button !== 0) return;
    const i = this.lineAt(e);
    if (i < 0) return;
    e.preventDefault();
    this.element.focus();
    this.moveTo(i, e.shiftKey);
    const move = (m) => {
      const j = this.lineAt(m);
      if (j >= 0 && j !== this.active) this.moveTo(j, true);
    };
    const release = () => {
      this.rows.removeEventListener('mousemove', move);
      window.removeEventListener('mouseup', release);
    };
    this.rows.addEventListener('mousemove', move);
    window.addEventListener('mouseup', release);
  }
};
