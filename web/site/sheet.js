// The calculation sheet laid out for printing on A4 (the browser's Print, to paper or PDF): the
// same content as pmmcurve-cli's PDF sheet, given by the core (the answer's "sheet"): the title
// block, the summary, the inputs, the results and control points, the diagram and the section
// sketch, the method, the formulas with their values, the loads' check and the point table.
// Every text is set as text; the two pictures are the core's SVG, parsed as XML. The headings,
// column labels and the diagram's key are the core's too (the answer's "labels"), the PDF's
// words: none is written here.
'use strict';
globalThis.PmmSheet = {
  render(root, s) {
    if (s.failure) {
      root.replaceChildren(`${s.failure.class}: ${s.failure.message}`);
      return;
    }
    const el = (tag, props = {}, ...children) => {
      const e = document.createElement(tag);
      for (const [k, v] of Object.entries(props)) {
        if (k === 'className') e.className = v;
        else e.setAttribute(k, v);
      }
      for (const c of children) if (c !== null && c !== undefined) e.append(c);
      return e;
    };
    const table = (head, rows, className) => {
      const t = el('table', { className });
      if (head) t.append(el('thead', {}, el('tr', {}, ...head.map((h) => el('th', { scope: 'col' }, h)))));
      t.append(el('tbody', {}, ...rows.map((r) => {
        const tr = el('tr', {}, ...r.cells.map((c) => el('td', {}, c)));
        if (r.className) tr.className = r.className;
        return tr;
      })));
      return t;
    };
    const svg = (text, label) => {
      if (!text) return null;
      const doc = new DOMParser().parseFromString(text, 'image/svg+xml');
      const node = document.importNode(doc.documentElement, true);
      node.setAttribute('role', 'img');
      node.setAttribute('aria-label', label);
      return node;
    };
    const L = s.labels ?? {};
    const parts = [];
    parts.push(el('header', { className: 'sheet-title' },
      el('h1', {}, L.title ?? ''),
      el('p', { className: 'sheet-kind' }, L.kind ?? ''),
      table(null, (s.title ?? []).map((t) => ({ cells: [t.label, t.text] })), 'title-block')));
    // The summary's first line is its own heading.
    parts.push(el('section', { className: 'sheet-summary' },
      ...(s.summary ?? []).map((line) => el(line.weight === 'heading' ? 'h2' : 'p', {
        className: `summary-${line.weight ?? 'body'} tone-${line.tone ?? 'plain'}` }, line.text))));
    // The inputs and the results side by side, as on the PDF's first page: the inputs' rows
    // without column labels, the separator the last row.
    parts.push(el('div', { className: 'sheet-pair' },
      el('section', {}, el('h2', {}, L.inputs ?? ''),
        table(null, [...(s.inputs ?? []).map((i) => ({ cells: [i.name, i.text, i.read, i.unit] })),
          ...(s.separator_text ? [{ cells: [L.separator ?? '', s.separator_text, '', ''] }] : [])],
        'inputs-table')),
      el('section', {}, el('h2', {}, L.results ?? ''),
        table(null, (s.results ?? []).map((r) => ({ cells: [r.name, r.value] })), 'results-table'))));
    parts.push(el('section', { className: 'sheet-pictures' }, el('h2', {}, L.diagram ?? ''),
      el('div', { className: 'pictures' },
        svg(s.diagram, 'P-M interaction diagram'), svg(s.sketch, 'Section sketch')),
      this.legend(L.key ?? []),
      el('p', {}, s.diagram_notes ?? '')));
    parts.push(el('section', {}, el('h2', {}, L.method ?? ''),
      ...(s.method ?? []).map((p) => el('p', {}, p))));
    if ((s.formula_texts ?? []).length > 0) {
      parts.push(el('section', {}, el('h2', {}, L.formulas ?? ''),
        s.formulas_note ? el('p', {}, s.formulas_note) : null,
        ...s.formula_texts.map((f) => el('p', { className: 'formula' }, f))));
    }
    const loadRows = s.load_rows ?? [];
    parts.push(el('section', {}, el('h2', {}, L.loads ?? ''),
      s.no_loads ? el('p', {}, L.no_loads ?? '') : null,
      s.loads_note ? el('p', {}, s.loads_note) : null,
      loadRows.length > 0 ? table(L.load_columns ?? [],
        loadRows.map((l) => ({
          className: l.governing ? 'governing' : '',
          cells: [l.number, l.name, l.N + (l.N_read ? ` ${l.N_read}` : ''),
                  l.M + (l.M_read ? ` ${l.M_read}` : ''), l.M_u, l.utilisation, l.verdict] })),
        'loads-table') : null,
      s.governing ? el('p', { className: 'summary-bold' }, s.governing.text) : null,
      s.overall ? el('p', { className: 'summary-bold' }, s.overall) : null));
    parts.push(el('section', {}, el('h2', {}, L.points ?? ''),
      s.points_note ? el('p', {}, s.points_note) : null,
      table([...(L.point_columns ?? []), ''],
        (s.points ?? []).map((p) => ({ cells: [p.step, p.N, p.M, p.mark] })), 'points-table')));
    parts.push(el('footer', {}, s.footer ? s.footer.text : ''));
    root.replaceChildren(...parts);
    this.pages(s);
  },

  // The key under the diagram, as the PDF draws it: each mark as the diagram draws it (the
  // curve's line, a step's point, a control point, a design load ok and not ok), then its words
  // (the core's, in that order).
  legend(words) {
    const ns = 'http://www.w3.org/2000/svg';
    const mark = (draw) => {
      const icon = document.createElementNS(ns, 'svg');
      icon.setAttribute('width', '14');
      icon.setAttribute('height', '10');
      icon.setAttribute('viewBox', '0 0 14 10');
      icon.setAttribute('aria-hidden', 'true');
      for (const [tag, attrs] of draw) {
        const e = document.createElementNS(ns, tag);
        for (const [k, v] of Object.entries(attrs)) e.setAttribute(k, v);
        icon.append(e);
      }
      return icon;
    };
    const marks = [
      [['line', { x1: 0, y1: 5, x2: 13, y2: 5, stroke: '#0000ff' }]],
      [['rect', { x: 6, y: 4, width: 2, height: 2, fill: '#ff0000' }]],
      [['circle', { cx: 7, cy: 5, r: 4.5, fill: 'none', stroke: '#000000' }]],
      [['polyline', { points: '7,1.5 10.5,5 7,8.5 3.5,5 7,1.5', fill: 'none', stroke: '#008000' }]],
      [['path', { d: 'M3.5 1.5L10.5 8.5M10.5 1.5L3.5 8.5', stroke: '#a000a0', 'stroke-width': 1.5 }]],
    ];
    const key = document.createElement('p');
    key.className = 'sheet-key';
    marks.forEach((draw, i) => {
      const item = document.createElement('span');
      item.append(mark(draw), ` ${words[i] ?? ''}`);
      key.append(item);
    });
    return key;
  },

  // Every printed page as the PDF's: the footer and "page x of y" at its foot, and on every page
  // after the first the running header (the title block's project, member and revision), in
  // the page's margins (a style sheet made here: the page's policy refuses a <style> element).
  pages(s) {
    const text = (t) => `"${String(t ?? '').replace(/[\\"]/g, '\\$&').replace(/\n/g, '\\A ')}"`;
    // "page %1 of %2": the page's number and the count of pages as CSS counters.
    const [before, rest = ''] = (s.labels?.page_of ?? 'page %1 of %2').split('%1');
    const [between, after = ''] = rest.split('%2');
    const page_of = `${text(before)} counter(page) ${text(between)} counter(pages) ${text(after)}`;
    const small = 'font-family: Carlito, sans-serif; font-size: 7.5pt; color: #666;';
    const sheet = new CSSStyleSheet();
    sheet.replaceSync(`@page {
  @bottom-left { content: ${text(s.footer ? s.footer.text : '')}; ${small} vertical-align: top; border-top: 0.5pt solid #bbb; }
  @bottom-right { content: ${page_of}; ${small} vertical-align: top; border-top: 0.5pt solid #bbb; }
  @top-left { content: ${text(s.page_header)}; ${small} vertical-align: bottom; border-bottom: 0.5pt solid #bbb; width: 100%; }
}
@page :first { @top-left { content: none; border: 0; } }`);
    document.adoptedStyleSheets = [sheet];
  },
};
