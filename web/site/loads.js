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
    this.results = null;     // the core's load_table, or null
    this.undoStack = [];
    this.redoStack = [];
    this.page = 0;
    this.pageRows = 500;
    this.maxLoads = 100000;
    this.body = root.querySelector('#loads-table tbody');
    this.more = root.querySelector('#loads-more');
    this.body.addEventListener('change', (e) => this.typed(e));
    this.body.addEventListener('focusin', (e) => {
      const row = e.target.closest('tr');
      if (row) this.current = Number(row.dataset.index);
    });
    this.body.addEventListener('keydown', (e) => this.cellKey(e));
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

  // The loads of an opened worksheet: a new history.
  replace(loads) {
    this.loads = loads.map((l) => ({ name: l.name, N: l.N, M: l.M }));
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
    this.loads = each(this.loads);
    this.undoStack = this.undoStack.map(each);
    this.redoStack = this.redoStack.map(each);
    this.results = null;
    this.render();
  }

  add() {
    if (this.loads.length >= this.maxLoads) return;
    const next = [...this.loads, { name: '', N: '', M: '' }];
    this.page = Math.floor((next.length - 1) / this.pageRows);
    this.apply(next);
    this.focusCell(next.length - 1, 'N');
  }

  // The selected rows (their check boxes), else the row with the focus.
  remove() {
    const marked = [...this.body.querySelectorAll('input.pick:checked')].map(
      (c) => Number(c.closest('tr').dataset.index));
    const gone = new Set(marked.length > 0 ? marked
      : this.current !== undefined && this.current < this.loads.length ? [this.current] : []);
    if (gone.size === 0) return;
    this.apply(this.loads.filter((_, i) => !gone.has(i)));
    this.current = undefined;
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
    this.focusCell(i, field);
  }

  focusCell(i, field) {
    const box = this.body.querySelector(`tr[data-index="${i}"] input[data-field="${field}"]`);
    if (box) box.focus();
  }

  // Up and Down move between the rows' boxes of a column; Enter commits and moves down.
  cellKey(e) {
    const input = e.target;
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

  render() {
    const r = this.results;
    const rows = [];
    const first = this.page * this.pageRows;
    const end = Math.min(this.loads.length, first + this.pageRows);
    for (let i = first; i < end; ++i) {
      const load = this.loads[i];
      const answer = r && r.loads && r.loads[i];
      const tr = document.createElement('tr');
      tr.dataset.index = String(i);
      if (answer && !answer.ok) tr.classList.add('not-ok');
      if (r && r.governing === i) tr.classList.add('governing');
      const number = document.createElement('th');
      number.scope = 'row';
      const pick = document.createElement('input');
      pick.type = 'checkbox';
      pick.className = 'pick';
      pick.setAttribute('aria-label', `Select load ${i + 1}`);
      number.append(pick, ` ${i + 1}`);
      tr.append(number);
      for (const [field, label] of [['name', 'Name'], ['N', 'N (kN)'], ['M', 'M (kN·m)']]) {
        const td = document.createElement('td');
        const box = document.createElement('input');
        box.value = load[field];
        box.dataset.field = field;
        box.spellcheck = false;
        box.autocomplete = 'off';
        box.setAttribute('aria-label', `Load ${i + 1} ${label}`);
        if (field === 'name') box.placeholder = String(i + 1);
        td.append(box);
        tr.append(td);
      }
      for (const key of ['M_u', 'utilisation', 'verdict']) {
        const td = document.createElement('td');
        td.className = key;
        td.textContent = answer ? answer[key] ?? '' : '';
        if (key === 'verdict' && answer) td.classList.add(answer.ok ? 'ok' : 'bad');
        tr.append(td);
      }
      rows.push(tr);
    }
    this.body.replaceChildren(...rows);
    const pages = Math.ceil(this.loads.length / this.pageRows);
    this.more.hidden = pages <= 1;
    if (pages > 1) {
      const prev = document.createElement('button');
      prev.type = 'button';
      prev.textContent = 'Previous rows';
      prev.disabled = this.page === 0;
      prev.addEventListener('click', () => { --this.page; this.render(); });
      const next = document.createElement('button');
      next.type = 'button';
      next.textContent = 'Next rows';
      next.disabled = this.page >= pages - 1;
      next.addEventListener('click', () => { ++this.page; this.render(); });
      this.more.replaceChildren(prev, ` Loads ${first + 1} to ${end} of ${this.loads.length} `, next);
    }
    this.root.querySelector('#load-undo').disabled = this.undoStack.length === 0;
    this.root.querySelector('#load-redo').disabled = this.redoStack.length === 0;
    this.summary();
  }

  summary() {
    const r = this.results;
    const set = (id, text) => { this.root.querySelector(id).textContent = text; };
    if (this.loads.length === 0) {
      set('#loads-overall', 'No loads: add, paste or import them.');
    } else if (r) {
      set('#loads-overall', r.overall_text ?? '');
    } else {
      set('#loads-overall', 'Not checked: press Calculation to draw the diagram the loads are checked against.');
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
