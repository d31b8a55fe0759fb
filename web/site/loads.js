// The design loads' table: each load's name, N and M as typed, and the check's answer beside
// them (M_u, utilisation, verdict), with Add, Remove, Paste, Import CSV..., Undo and Redo.
// Every change to the loads (typing, add, remove, paste, import) is one step of the undo
// history. Texts are set as text, never as HTML.
//
// A table of many loads shows a page of rows at a time (page_rows), with buttons to move
// between the pages; the check covers every load.
'use strict';
globalThis.PmmLoads = class PmmLoads {
  constructor(root, { changed }) {
    this.root = root;
    this.changed = changed;  // (loads) => void, after every change
    this.loads = [];         // {name, N, M}, texts as typed
    this.savedLoads = this.loads;
    this.results = null;     // the core's load_table, or null
    this.undoStack = [];
    this.redoStack = [];
    this.page = 0;
    this.pageRows = 500;
    this.maxLoads = 0;       // the core's limit (describe)
    this.texts = { no_loads: '', not_checked: '' };
    this.fields = [['name', 'Name'], ['N', 'N (kN)'], ['M', 'M (kN·m)']];
    this.body = root.querySelector('#loads-table tbody');
    this.more = root.querySelector('#loads-more');
    this.body.addEventListener('change', (e) => this.typed(e));
    this.body.addEventListener('focusin', (e) => {
      const row = e.target.closest('tr');
      if (row) this.current = Number(row.dataset.index);
    });
    this.body.addEventListener('keydown', (e) => this.cellKey(e));
  }

  // The core's limit of loads and its first lines before a check (pmm_describe).
  describe({ maxLoads, texts }) {
    this.maxLoads = maxLoads;
    this.texts = texts;
    this.render();
  }

  // One step of the history: the loads before and after.
  apply(next) {
    this.undoStack.push(this.loads);
    if (this.undoStack.length > 200) this.undoStack.shift();
    this.redoStack = [];
    this.loads = next;
    this.after();
  }

  after() {
    this.results = null;
    this.render();
    this.changed(this.loads);
  }

  undo() {
    if (this.undoStack.length === 0) return;
    this.redoStack.push(this.loads);
    this.loads = this.undoStack.pop();
    this.after();
  }

  redo() {
    if (this.redoStack.length === 0) return;
    this.undoStack.push(this.loads);
    this.loads = this.redoStack.pop();
    this.after();
  }

  // The loads of an opened worksheet: a new history, saved as they are.
  replace(loads) {
    this.loads = loads.map((l) => ({ name: l.name, N: l.N, M: l.M }));
    this.savedLoads = this.loads;
    this.undoStack = [];
    this.redoStack = [];
    this.page = 0;
    this.results = null;
    this.render();
  }

  // Every N and M text of the loads and of their history rewritten by `text` (the decimal
  // separator switched), so that an undo restores a load as it reads now.
  rewrite(text) {
    const each = (list) => list.map((l) => ({ name: l.name, N: text(l.N), M: text(l.M) }));
    const wasSaved = !this.unsaved();
    this.loads = each(this.loads);
    if (wasSaved) this.savedLoads = this.loads;
    this.undoStack = this.undoStack.map(each);
    this.redoStack = this.redoStack.map(each);
    this.results = null;
    this.render();
  }

  // The loads as they are now are in a saved worksheet.
  saved() {
    this.savedLoads = this.loads;
  }

  // Whether the loads changed since they were last saved or opened (an undo back to them
  // counts as unchanged).
  unsaved() {
    return this.loads !== this.savedLoads;
  }

  // Whether leaving the page would lose loads: some, changed since last saved or opened.
  wouldLose() {
    return this.loads.length > 0 && this.unsaved();
  }

  add() {
    if (this.loads.length >= this.maxLoads) return;
    const next = [...this.loads, { name: '', N: '', M: '' }];
    this.page = Math.floor((next.length - 1) / this.pageRows);
    this.apply(next);
    this.focusCell(next.length - 1, 'N');
  }

  // The selected rows (their check boxes), else the row with the focus; the focus stays in
  // the table, on the row that takes the place of the first one removed.
  remove() {
    const marked = [...this.body.querySelectorAll('input.pick:checked')].map(
      (c) => Number(c.closest('tr').dataset.index));
    const gone = new Set(marked.length > 0 ? marked
      : this.current !== undefined && this.current < this.loads.length ? [this.current] : []);
    if (gone.size === 0) return;
    const focused = this.body.contains(document.activeElement) ? document.activeElement : null;
    const field = focused && focused.dataset.field ? focused.dataset.field : 'N';
    this.apply(this.loads.filter((_, i) => !gone.has(i)));
    this.current = undefined;
    if (focused && this.loads.length > 0) {
      const to = Math.min(Math.min(...gone), this.loads.length - 1);
      this.page = Math.floor(to / this.pageRows);
      this.render();
      this.focusCell(to, field);
    }
  }

  // Rows read by the core from a paste or an import: appended.
  append(rows) {
    if (rows.length === 0) return;
    const first = this.loads.length;
    this.page = Math.floor(first / this.pageRows);
    this.apply([...this.loads, ...rows.map((r) => ({ name: r.name, N: r.N, M: r.M }))]);
    this.focusCell(first, 'N');
  }

  typed(e) {
    const input = e.target;
    if (!input.dataset.field) return;
    const i = Number(input.closest('tr').dataset.index);
    const field = input.dataset.field;
    if (this.loads[i][field] === input.value) return;
    const next = this.loads.slice();
    next[i] = { ...next[i], [field]: input.value };
    this.apply(next);
  }

  focusCell(i, field) {
    const box = this.body.querySelector(`tr[data-index="${i}"] input[data-field="${field}"]`);
    if (box) box.focus();
  }

  // Up and Down move between the rows' boxes of a column; Enter commits and moves down. As in
  // the window's table, Insert adds a row, and Delete (or Backspace) on a row's check box
  // removes the rows ticked, else that row (in a box they edit its text).
  cellKey(e) {
    const input = e.target;
    const plain = !e.ctrlKey && !e.altKey && !e.metaKey && !e.shiftKey;
    if (plain && e.key === 'Insert') {
      e.preventDefault();
      this.add();
      return;
    }
    if (plain && (e.key === 'Delete' || e.key === 'Backspace') && input.classList.contains('pick')) {
      e.preventDefault();
      this.remove();
      return;
    }
    if (!input.dataset.field) return;
    const i = Number(input.closest('tr').dataset.index);
    let to = null;
    if (e.key === 'ArrowUp') to = i - 1;
    else if (e.key === 'ArrowDown' || e.key === 'Enter') to = i + 1;
    if (to === null) return;
    e.preventDefault();
    if (e.key === 'Enter') input.dispatchEvent(new Event('change', { bubbles: true }));
    if (to >= 0 && to < this.loads.length) {
      const page = Math.floor(to / this.pageRows);
      if (page !== this.page) {
        this.page = page;
        this.render();
      }
      this.focusCell(to, input.dataset.field);
    }
  }

  // The check's answer for the loads as they are now (load_table of the core's answer).
  setResults(table) {
    this.results = table;
    this.render();
  }

  // The rows of the page shown, updated in place: a row, its boxes and the focus stay while
  // the loads change and their check's answer arrives, so typing goes on from cell to cell. A
  // box is written only when its load's text changed since it was last written (an undo, a
  // paste, the separator switched), never while it holds what is being typed.
  render() {
    const r = this.results;
    const pages = Math.max(1, Math.ceil(this.loads.length / this.pageRows));
    if (this.page > pages - 1) this.page = pages - 1;
    const first = this.page * this.pageRows;
    const end = Math.min(this.loads.length, first + this.pageRows);
    const rows = this.body.rows;
    const reshaped = this.loads.length !== this.shownCount || first !== this.shownFirst;
    this.shownCount = this.loads.length;
    this.shownFirst = first;
    while (rows.length > end - first) rows[rows.length - 1].remove();
    while (rows.length < end - first) this.body.append(this.newRow());
    for (let i = first; i < end; ++i) {
      const tr = rows[i - first];
      const load = this.loads[i];
      const answer = r && r.loads && r.loads[i];
      tr.dataset.index = String(i);
      tr.classList.toggle('not-ok', Boolean(answer && !answer.ok));
      tr.classList.toggle('governing', Boolean(r && r.governing === i));
      const pick = tr.cells[0].firstChild;
      if (reshaped) pick.checked = false;
      pick.setAttribute('aria-label', `Select load ${i + 1}`);
      tr.cells[0].lastChild.data = ` ${i + 1}`;
      for (const [k, [field, label]] of this.fields.entries()) {
        const box = tr.cells[k + 1].firstChild;
        if (box.pmmWritten !== load[field] || box.pmmIndex !== i) {
          if (box.value !== load[field]) box.value = load[field];
          box.pmmWritten = load[field];
          box.pmmIndex = i;
        }
        box.setAttribute('aria-label', `Load ${i + 1} ${label}`);
        if (field === 'name') box.placeholder = String(i + 1);
      }
      for (const [k, key] of ['M_u', 'utilisation', 'verdict'].entries()) {
        const td = tr.cells[k + 4];
        const text = answer ? answer[key] ?? '' : '';
        if (td.textContent !== text) td.textContent = text;
        if (key === 'verdict') {
          td.classList.toggle('ok', Boolean(answer && answer.ok));
          td.classList.toggle('bad', Boolean(answer && !answer.ok));
        }
      }
    }
    this.more.hidden = pages <= 1;
    if (pages > 1) {
      if (!this.pager) {
        const button = (text, step) => {
          const b = document.createElement('button');
          b.type = 'button';
          b.textContent = text;
          b.addEventListener('click', () => { this.page += step; this.render(); });
          return b;
        };
        this.pager = { prev: button('Previous rows', -1), text: document.createTextNode(''),
                       next: button('Next rows', 1) };
        this.more.replaceChildren(this.pager.prev, this.pager.text, this.pager.next);
      }
      this.pager.prev.disabled = this.page === 0;
      this.pager.next.disabled = this.page >= pages - 1;
      this.pager.text.data = ` Loads ${first + 1} to ${end} of ${this.loads.length} `;
    }
    this.root.querySelector('#load-undo').disabled = this.undoStack.length === 0;
    this.root.querySelector('#load-redo').disabled = this.redoStack.length === 0;
    this.summary();
  }

  // An empty row: its check box and number, the name, N and M boxes, the check's three cells.
  newRow() {
    const tr = document.createElement('tr');
    const number = document.createElement('th');
    number.scope = 'row';
    const pick = document.createElement('input');
    pick.type = 'checkbox';
    pick.className = 'pick';
    number.append(pick, '');
    tr.append(number);
    for (const [field] of this.fields) {
      const td = document.createElement('td');
      const box = document.createElement('input');
      box.dataset.field = field;
      box.spellcheck = false;
      box.autocomplete = 'off';
      td.append(box);
      tr.append(td);
    }
    for (const key of ['M_u', 'utilisation', 'verdict']) {
      const td = document.createElement('td');
      td.className = key;
      tr.append(td);
    }
    return tr;
  }

  summary() {
    const r = this.results;
    const set = (id, text) => { this.root.querySelector(id).textContent = text; };
    if (this.loads.length === 0) {
      set('#loads-overall', this.texts.no_loads);
    } else if (r) {
      set('#loads-overall', r.overall_text ?? '');
    } else {
      set('#loads-overall', this.texts.not_checked);
    }
    set('#loads-governing', r ? r.governing_text ?? '' : '');
    set('#loads-verdict', r ? r.verdict_text ?? '' : '');
    const warnings = this.root.querySelector('#loads-warnings');
    warnings.replaceChildren(...(r && r.warnings ? r.warnings : []).map((w) => {
      const p = document.createElement('p');
      p.textContent = w;
      return p;
    }));
  }
};
