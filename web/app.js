'use strict';
// The front end: the module's menu, and every window drawn from the JSON the host sends
// (one generic renderer). Each lane is a host thread of this session: its stack of windows, the
// top one usable, and the message box or file dialog shown over it.

const STANDARD_BUTTONS = ['?ok', '?cancel', '?help', '?select', '?insert', '?change', '?delete', '?close'];
// Buttons that close or confirm a window sit at its foot, whatever the procedure named them.
const FOOT_TEXTS = ['aceptar', 'cancelar', 'ayuda', 'salir'];
// The standard buttons' picture files, drawn by the style sheet from the icon set the host serves
// under /icons/.
const ICON_NAMES = {
  'aceptar.ico': 'accept', 'cancelar.ico': 'cancel', 'exits.ico': 'exit', 'select.ico': 'select',
  'a.ico': 'insert', 'c.ico': 'change', 'b.ico': 'delete',
};
const BUTTON_TEXT = { OK: 'Aceptar', Yes: 'Sí', No: 'No', Cancel: 'Cancelar' };
const ICONS = { information: 'i', question: '?', exclamation: '!', none: '' };

let csrf = '';
let version = 0;
let running = false;
const lanes = new Map();   // lane number -> {el, win, winEl, dialogId}

// ---------- server ----------

class HttpError extends Error {
  constructor(status, message) { super(message); this.status = status; }
}

async function call(method, url, body) {
  const opts = { method, headers: {} };
  if (method !== 'GET') opts.headers['X-CSRF-Token'] = csrf;
  if (body instanceof FormData) {
    opts.body = body;
  } else if (body !== undefined) {
    opts.headers['Content-Type'] = 'application/json';
    opts.body = JSON.stringify(body);
  }
  const res = await fetch(url, opts);
  let data = null;
  try { data = await res.json(); } catch (e) { data = null; }
  if (res.status === 401) { toLogin(); throw new HttpError(401, 'sesión terminada'); }
  if (!res.ok) {
    if (data && data.seq) nextSeq = data.seq;
    throw new HttpError(res.status, (data && data.error) || ('Error ' + res.status));
  }
  return data;
}

// Events and answers go out one at a time, numbered, each after the server took the one before:
// a value typed just before Enter always arrives before the key.
let nextSeq = 0;  // 0: not known yet; the first state tells it
let outbox = Promise.resolve();
function post(url, body) {
  const sent = outbox.then(() => call('POST', url, Object.assign({}, body, { seq: nextSeq++ })));
  outbox = sent.catch(() => {});
  return sent;
}

function sleep(ms) { return new Promise((r) => setTimeout(r, ms)); }

// One navigation to the sign-in page, however many requests learn that the session is gone.
let leaving = false;
function toLogin() {
  if (leaving) return;
  leaving = true;
  window.location.href = '/login.html';
}

// ---------- helpers ----------

function el(tag, cls, text) {
  const e = document.createElement(tag);
  if (cls) e.className = cls;
  if (text !== undefined) e.textContent = text;
  return e;
}

// "&Aceptar" -> A underlined; "&&" is one "&".
function accessText(target, text) {
  target.textContent = '';
  let done = false;
  for (let i = 0; i < text.length; i++) {
    const ch = text[i];
    if (ch === '&' && text[i + 1] === '&') { target.append('&'); i++; continue; }
    if (ch === '&' && !done && i + 1 < text.length) {
      done = true;
      target.append(el('u', null, text[i + 1]));
      i++;
      continue;
    }
    if (ch !== '&') target.append(ch);
  }
}

function plain(text) { return (text || '').replace(/&&/g, '\u0000').replace(/&/g, '').replace(/\u0000/g, '&'); }
function lc(s) { return (s || '').toLowerCase(); }

function showNotice(text) {
  const n = document.getElementById('notice');
  n.textContent = text || '';
  n.hidden = !text;
}

// ---------- menu ----------

function buildMenu(menu) {
  document.getElementById('apptitle').textContent = menu.title;
  const bar = document.getElementById('menubar');
  bar.textContent = '';
  menu.groups.forEach((g) => bar.append(menuGroup(g, true)));
  document.addEventListener('click', (ev) => {
    if (!ev.target.closest('.menubar')) closeMenus();
  });
}

function closeMenus() {
  document.querySelectorAll('.menu-open').forEach((m) => m.classList.remove('menu-open'));
}

function menuGroup(g, top) {
  const li = el('div', top ? 'menu-group' : 'menu-sub');
  const head = el('button', 'menu-head');
  head.type = 'button';
  accessText(head, g.text);
  if (g.tip) head.title = g.tip;
  head.dataset.access = accessOf(g.text);
  head.setAttribute('role', 'menuitem');
  const list = el('div', 'menu-list');
  list.setAttribute('role', 'menu');
  g.items.forEach((it) => {
    if (it.separator) { list.append(el('hr')); return; }
    if (it.items) { list.append(menuGroup(it, false)); return; }
    const b = el('button', 'menu-item');
    b.type = 'button';
    accessText(b, it.text);
    b.dataset.access = accessOf(it.text);
    b.dataset.procedure = it.procedure;
    if (it.tip) b.title = it.tip;
    b.setAttribute('role', 'menuitem');
    // Not built yet: shown greyed with its tip, reachable by the arrows, never run.
    if (it.built === false) {
      b.classList.add('unbuilt');
      b.setAttribute('aria-disabled', 'true');
    }
    b.addEventListener('click', () => {
      if (it.built === false) return;
      closeMenus();
      runItem(it);
    });
    list.append(b);
  });
  head.addEventListener('click', (ev) => {
    ev.stopPropagation();
    const open = li.classList.contains('menu-open');
    if (top) closeMenus();
    else li.parentElement.querySelectorAll(':scope > .menu-sub.menu-open').forEach((m) => m.classList.remove('menu-open'));
    if (!open) {
      li.classList.add('menu-open');
      placeList(li, list, top);
      const first = list.querySelector(':scope > button, :scope > .menu-sub > button');
      if (first) first.focus();
    }
  });
  li.append(head, list);
  return li;
}

// A list that would leave the page opens the other way: a submenu to the left of its item, a
// group's list right-aligned under its head.
function placeList(li, list, top) {
  list.classList.remove('to-left');
  if (list.getBoundingClientRect().right > document.documentElement.clientWidth) list.classList.add('to-left');
}

function accessOf(text) {
  const m = /&([^&])/.exec((text || '').replace(/&&/g, ''));
  return m ? m[1].toLowerCase() : '';
}

// Keys of the menu bar: in an open list its items' access letters, Up and Down, Right into a
// submenu, Left out of it or to the group before, Esc; on a group's head Left and Right go from
// group to group and Down or Enter opens it. Every item can be reached this way, also in a group
// without an access letter ("Préstamos").
function menuKey(ev) {
  const heads = [...document.querySelectorAll('.menubar > .menu-group > .menu-head')];
  const open = [...document.querySelectorAll('.menu-open')].pop();
  const onHead = heads.indexOf(document.activeElement);
  const toGroup = (i) => {
    const h = heads[(i + heads.length) % heads.length];
    const wasOpen = !!open;
    closeMenus();
    if (wasOpen) h.click(); else h.focus();
  };
  if (!open) {
    if (onHead < 0) return false;
    if (ev.key === 'ArrowRight') { toGroup(onHead + 1); return true; }
    if (ev.key === 'ArrowLeft') { toGroup(onHead - 1); return true; }
    if (ev.key === 'ArrowDown' || ev.key === 'Enter' || ev.key === ' ') { heads[onHead].click(); return true; }
    return false;
  }
  const list = open.querySelector(':scope > .menu-list');
  const items = [...list.querySelectorAll(':scope > button, :scope > .menu-sub > button')];
  const i = items.indexOf(document.activeElement);
  const group = heads.indexOf(open.closest('.menu-group').querySelector(':scope > .menu-head'));
  if (ev.key === 'Escape') { open.classList.remove('menu-open'); open.querySelector('.menu-head').focus(); return true; }
  if (ev.key === 'ArrowDown') { (items[i + 1] || items[0]).focus(); return true; }
  if (ev.key === 'ArrowUp') { (items[i - 1] || items[items.length - 1]).focus(); return true; }
  if (ev.key === 'ArrowRight') {
    const sub = items[i] && items[i].classList.contains('menu-head') ? items[i] : null;
    if (sub) sub.click(); else toGroup(group + 1);
    return true;
  }
  if (ev.key === 'ArrowLeft') {
    if (open.classList.contains('menu-sub')) { open.classList.remove('menu-open'); open.querySelector('.menu-head').focus(); }
    else toGroup(group - 1);
    return true;
  }
  if (ev.key.length === 1 && !ev.ctrlKey) {
    const hit = items.find((b) => b.dataset.access === ev.key.toLowerCase());
    if (hit) { hit.click(); return true; }
  }
  return false;
}

async function runItem(it) {
  showNotice('');
  if (running) { showNotice('Hay un procedimiento abierto; ciérrelo antes de abrir otro.'); return; }
  try {
    await call('POST', '/api/run', { path: it.path });
  } catch (e) {
    showNotice(e.message);
  }
}

// ---------- state ----------

async function poll() {
  for (;;) {
    try {
      const st = await call('GET', '/api/state?since=' + version);
      version = st.version;
      if (!nextSeq && st.seq) nextSeq = st.seq;
      render(st);
    } catch (e) {
      if (e.status === 401) return;
      await sleep(1000);
    }
  }
}

// A click on a check box is shown at once; a state the server drew before it saw the click must
// not undo it. The click stands until the server shows the same value, or for a short while.
const ECHO_WAIT_MS = 1500;
let lastState = null;
function clicked(lane, name, value) {
  lane.clicks = lane.clicks || new Map();
  lane.clicks.set(name, { value, at: Date.now() });
}
function awaitingEcho(lane, name, serverValue) {
  const mine = lane.clicks && lane.clicks.get(name);
  if (!mine) return false;
  const age = Date.now() - mine.at;
  if (mine.value === serverValue || age >= ECHO_WAIT_MS) {
    lane.clicks.delete(name);
    return false;
  }
  setTimeout(() => { if (lastState) render(lastState); }, ECHO_WAIT_MS - age + 10);
  return true;
}

function render(st) {
  lastState = st;
  running = st.running;
  document.body.classList.toggle('busy', !!running);
  if (st.notice) showNotice(st.notice);
  renderResults(st.results || []);
  const desk = document.getElementById('desk');
  const seen = new Set();
  st.lanes.forEach((l) => {
    seen.add(l.lane);
    let lane = lanes.get(l.lane);
    if (!lane) {
      lane = { number: l.lane, el: el('div', 'lane'), win: null, winEl: null, dialogId: 0, controls: null };
      lane.el.dataset.lane = l.lane;
      lanes.set(l.lane, lane);
      desk.append(lane.el);
    }
    renderLane(lane, l);
  });
  for (const [n, lane] of lanes) {
    if (!seen.has(n)) { lane.el.remove(); lanes.delete(n); }
  }
}

// What each run wrote: a notice that stays until the user closes it, with the file to download
// when the host serves its folder.
const dismissed = new Set();  // closed here, maybe not yet off the server's state
function renderResults(results) {
  const box = document.getElementById('results');
  const shown = new Set(results.map((r) => String(r.id)));
  box.querySelectorAll(':scope > .result').forEach((n) => { if (!shown.has(n.dataset.result)) n.remove(); });
  results.forEach((r) => {
    if (dismissed.has(r.id) || box.querySelector(`:scope > .result[data-result="${r.id}"]`)) return;
    const n = el('div', 'result');
    n.dataset.result = r.id;
    n.setAttribute('role', 'status');
    n.append(el('span', 'result-text', r.text));
    if (r.download) {
      const a = el('a', 'result-file', 'Descargar ' + r.download.split('/').pop());
      a.href = '/api/download?path=' + encodeURIComponent(r.download);
      a.download = r.download.split('/').pop();
      n.append(a);
    }
    const x = el('button', 'btn result-close', 'Cerrar');
    x.type = 'button';
    x.title = 'Cerrar el aviso';
    x.addEventListener('click', async () => {
      dismissed.add(r.id);
      n.remove();
      try { await call('POST', '/api/dismiss', { id: r.id }); } catch (e) { /* gone already */ }
    });
    n.append(x);
    box.append(n);
  });
}

function renderLane(lane, l) {
  const top = l.windows[l.windows.length - 1] || null;
  let crumbs = lane.el.querySelector(':scope > .crumbs');
  if (!crumbs) { crumbs = el('div', 'crumbs'); lane.el.prepend(crumbs); }
  crumbs.textContent = l.windows.slice(0, -1).map((w) => w.title).join('  ›  ');
  crumbs.hidden = l.windows.length < 2;
  // A message box with no window under it is placed on the page, not on the empty lane.
  lane.el.classList.toggle('bare', !top);
  if (!top) {
    if (lane.winEl) { lane.winEl.remove(); lane.winEl = null; lane.win = null; }
  } else if (!lane.win || lane.win.id !== top.id || signature(lane.win) !== signature(top)) {
    const fresh = !lane.win || lane.win.id !== top.id;
    const old = lane.winEl;
    lane.win = top;
    lane.winEl = buildWindow(lane, top, fresh ? null : lane);
    if (old) old.replaceWith(lane.winEl); else lane.el.append(lane.winEl);
    patchWindow(lane, top, true);
  } else {
    lane.win = top;
    patchWindow(lane, top, false);
  }
  if (lane.winEl) {
    const err = lane.winEl.querySelector('.error-line');
    if (l.error) err.textContent = l.error;
    else if (err.dataset.local !== '1') err.textContent = '';
    err.dataset.local = '';
  }
  renderDialog(lane, l.dialog);
}

function signature(w) {
  return w.controls.map((c) => c.name + ':' + c.kind + ':' + c.parent + ':' + (c.columns ? c.columns.map((k) => k.header + k.group).join(',') : '')).join('|');
}

// ---------- windows ----------

function isInline(c) { return c.kind === 'entry' || c.kind === 'spin' || c.kind === 'string'; }
function isLookupButton(c) { return c.kind === 'button' && plain(c.text).trim() === '...'; }
function isDate(c) { return /^@?[dD]\d/.test(c.picture || ''); }

function buildWindow(lane, w) {
  const win = el('section', 'win');
  win.dataset.window = w.id;
  win.setAttribute('role', 'dialog');
  win.setAttribute('aria-label', w.title);
  const bar = el('header', 'titlebar');
  const title = el('span', 'title', w.title);
  const x = el('button', 'close-x', '×');
  x.type = 'button';
  x.title = 'Cerrar';
  x.tabIndex = -1;
  x.addEventListener('click', () => send(lane, { event: 'close' }));
  bar.append(title, x);
  const body = el('div', 'body');
  const foot = el('div', 'buttons');
  const status = el('div', 'statusbar');
  const error = el('div', 'error-line');
  error.setAttribute('role', 'alert');
  win.append(bar, body, foot, error, status);

  lane.controls = new Map();
  lane.dirty = new Map();
  lane.focus = null;
  lane.typed = null;
  const byParent = new Map();
  w.controls.forEach((c) => {
    const p = lc(c.parent);
    if (!byParent.has(p)) byParent.set(p, []);
    byParent.get(p).push(c);
  });
  layout(lane, body, byParent.get('') || [], byParent, foot);
  win.addEventListener('keydown', (ev) => windowKey(lane, ev));
  return win;
}

// Prompts start a row; entries, strings, spins and "..." buttons after them share it. Lists,
// sheets, groups and option boxes take the whole width; other buttons gather in button rows; the
// standard buttons of the window go to its foot.
function layout(lane, container, items, byParent, foot) {
  let row = null;
  let field = null;
  let buttons = null;
  const newRow = (label) => {
    row = el('div', 'row');
    const lab = el('div', 'label');
    if (label) lab.append(label);
    field = el('div', 'field');
    row.append(lab, field);
    container.append(row);
    buttons = null;
  };
  items.forEach((c) => {
    const name = lc(c.name);
    if (c.kind === 'prompt') {
      const p = control(lane, c, byParent);
      newRow(p);
      return;
    }
    if (isInline(c) || isLookupButton(c)) {
      if (!row) newRow(null);
      field.append(control(lane, c, byParent));
      return;
    }
    if (c.kind === 'button') {
      const text = (c.text || '').replace(/&/g, '').trim().toLowerCase();
      if (foot && (STANDARD_BUTTONS.includes(name) || (!c.parent && FOOT_TEXTS.includes(text)))) {
        foot.append(control(lane, c, byParent));
        return;
      }
      if (!buttons) {
        buttons = el('div', 'button-row');
        container.append(buttons);
        row = null;
      }
      buttons.append(control(lane, c, byParent));
      // Many buttons (the hub's ten) stand in two columns; a few (a browse's actions) keep their
      // own size, whichever of them are hidden.
      buttons.classList.toggle('grid2', buttons.children.length >= 6);
      return;
    }
    if (c.kind === 'check') {
      newRow(null);
      field.append(control(lane, c, byParent));
      row = null;
      return;
    }
    if (c.kind === 'image' || c.kind === 'tab' || c.kind === 'radio') {
      container.append(control(lane, c, byParent));
      return;
    }
    container.append(control(lane, c, byParent));
    row = null;
    buttons = null;
  });
}

function register(lane, c, node, input) {
  lane.controls.set(lc(c.name), { c, node, input });
}

function control(lane, c, byParent) {
  const name = lc(c.name);
  const kids = byParent.get(name) || [];
  switch (c.kind) {
    case 'prompt': {
      const p = el('label', 'prompt');
      accessText(p, c.text);
      register(lane, c, p, null);
      return p;
    }
    case 'entry':
    case 'spin': {
      const wrap = el('span', 'entry-wrap');
      const i = el('input', 'entry');
      i.type = 'text';
      i.name = c.name;
      i.dataset.control = c.name;
      i.size = Math.max(2, Math.min(c.width || 10, 60));
      if (c.width) i.maxLength = Math.max(c.width, 1) + 8;
      if (c.kind === 'spin' || /^@?n/.test(c.picture || '')) i.classList.add('number');
      if (isDate(c)) i.classList.add('date');
      i.addEventListener('input', () => lane.dirty.set(c.name, i.value));
      i.addEventListener('change', () => { if (lane.dirty.has(c.name)) send(lane, { event: 'accepted', control: c.name }); });
      i.addEventListener('focus', () => { lane.focus = c.name; });
      wrap.append(i);
      if (c.kind === 'spin') {
        const up = el('button', 'spin', '▲');
        const down = el('button', 'spin', '▼');
        [up, down].forEach((b, k) => {
          b.type = 'button';
          b.tabIndex = -1;
          b.addEventListener('click', () => spinStep(lane, c, i, k === 0 ? 1 : -1));
        });
        wrap.append(up, down);
      }
      if (isDate(c)) {
        const cal = el('button', 'cal');
        cal.dataset.icon = 'calendar';
        cal.type = 'button';
        cal.tabIndex = -1;
        cal.title = 'Calendario';
        cal.addEventListener('click', () => openCalendar(lane, c, i, wrap));
        wrap.append(cal);
      }
      register(lane, c, wrap, i);
      return wrap;
    }
    case 'string': {
      const s = el('span', 'string');
      s.dataset.control = c.name;
      register(lane, c, s, null);
      return s;
    }
    case 'button': {
      const b = el('button', 'btn');
      b.type = 'button';
      b.dataset.control = c.name;
      accessText(b, c.text);
      // Drawn by the style sheet, so the button's text stays the procedure's own.
      const icon = ICON_NAMES[lc(c.icon || '')];
      if (icon) b.dataset.icon = icon;
      if (c.default) b.classList.add('default');
      b.addEventListener('click', () => send(lane, { event: 'accepted', control: c.name }));
      register(lane, c, b, b);
      return b;
    }
    case 'check': {
      const lab = el('label', 'check');
      const i = el('input');
      i.type = 'checkbox';
      i.dataset.control = c.name;
      const t = el('span');
      accessText(t, c.text);
      lab.append(i, t);
      i.addEventListener('change', () => {
        lane.dirty.set(c.name, i.checked);
        clicked(lane, c.name, i.checked);
        send(lane, { event: 'accepted', control: c.name });
      });
      i.addEventListener('focus', () => { lane.focus = c.name; });
      register(lane, c, lab, i);
      return lab;
    }
    case 'option': {
      const fs = el('fieldset', 'option');
      const lg = el('legend');
      accessText(lg, c.text);
      if (c.text) fs.append(lg);
      const inner = el('div', 'option-body');
      fs.append(inner);
      register(lane, c, fs, null);
      layout(lane, inner, kids, byParent, null);
      return fs;
    }
    case 'radio': {
      const lab = el('label', 'radio');
      const i = el('input');
      i.type = 'radio';
      i.name = 'w' + lane.number + c.parent;
      i.dataset.control = c.name;
      const t = el('span');
      accessText(t, c.text);
      lab.append(i, t);
      i.addEventListener('change', () => {
        if (!i.checked) return;
        lane.dirty.set(c.parent, c.radioValue);
        send(lane, { event: 'accepted', control: c.parent });
      });
      register(lane, c, lab, i);
      return lab;
    }
    case 'group': {
      const fs = el('fieldset', 'group');
      const lg = el('legend');
      accessText(lg, c.text);
      if (c.text) fs.append(lg);
      register(lane, c, fs, null);
      layout(lane, fs, kids, byParent, null);
      return fs;
    }
    case 'sheet': {
      const sh = el('div', 'sheet');
      const strip = el('div', 'tabs');
      strip.setAttribute('role', 'tablist');
      sh.append(strip);
      const tabs = kids.filter((k) => k.kind === 'tab');
      tabs.forEach((t, idx) => {
        const b = el('button', 'tab');
        b.type = 'button';
        b.setAttribute('role', 'tab');
        accessText(b, t.text);
        b.dataset.control = t.name;
        b.addEventListener('click', () => send(lane, { event: 'tab', control: c.name, tab: idx }));
        strip.append(b);
        const panel = el('div', 'panel');
        panel.setAttribute('role', 'tabpanel');
        sh.append(panel);
        layout(lane, panel, byParent.get(lc(t.name)) || [], byParent, null);
        lane.controls.set(lc(t.name), { c: t, node: b, input: b, panel });
      });
      const others = kids.filter((k) => k.kind !== 'tab');
      if (others.length) layout(lane, sh, others, byParent, null);
      register(lane, c, sh, null);
      return sh;
    }
    case 'list': return listControl(lane, c);
    case 'progress': {
      const wrap = el('div', 'progress-wrap');
      const p = el('progress');
      p.max = 100;
      p.dataset.control = c.name;
      const t = el('span', 'pct');
      wrap.append(p, t);
      register(lane, c, wrap, p);
      return wrap;
    }
    case 'image': return pageImage(lane, c);
    case 'link': return fileLink(lane, c);
    default: {
      const s = el('span');
      register(lane, c, s, null);
      return s;
    }
  }
}

function listControl(lane, c) {
  const box = el('div', 'list');
  const table = el('table');
  table.tabIndex = 0;
  table.dataset.control = c.name;
  if (c.tip) table.title = c.tip;
  const head = el('thead');
  if (c.columns.some((k) => k.group)) {
    const gr = el('tr', 'groups');
    let i = 0;
    while (i < c.columns.length) {
      let j = i;
      while (j + 1 < c.columns.length && c.columns[j + 1].group === c.columns[i].group) j++;
      const th = el('th', null, c.columns[i].group);
      th.colSpan = j - i + 1;
      gr.append(th);
      i = j + 1;
    }
    head.append(gr);
  }
  const hr = el('tr');
  c.columns.forEach((k) => {
    const th = el('th', null, k.header);
    if (/^@?n/.test(k.picture)) th.className = 'number';
    hr.append(th);
  });
  head.append(hr);
  const body = el('tbody');
  table.append(head, body);
  box.append(table);
  const choose = (row) => {
    const entry = lane.controls.get(lc(c.name));
    const n = entry.c.rows.length;
    if (n === 0) return;
    row = Math.max(0, Math.min(n - 1, row));
    entry.c.selected = row;
    markSelected(body, row);
    send(lane, { event: 'newselection', control: c.name, row });
  };
  body.addEventListener('click', (ev) => {
    const tr = ev.target.closest('tr');
    if (tr) { choose(Number(tr.dataset.row)); table.focus(); }
  });
  body.addEventListener('dblclick', () => pressDefault(lane, c.name));
  // The list's pop-up menu: right-click on a row, or the menu key / Shift+F10 on the list.
  table.addEventListener('contextmenu', (ev) => {
    const entry = lane.controls.get(lc(c.name));
    if (!entry.c.menu || !entry.c.menu.length) return;
    ev.preventDefault();
    const tr = ev.target.closest('tbody tr');
    if (tr && tr.dataset.row !== undefined && Number(tr.dataset.row) !== entry.c.selected) choose(Number(tr.dataset.row));
    const at = ev.clientX || ev.clientY ? { x: ev.clientX, y: ev.clientY } : null;
    popupMenu(lane, entry.c, box, at);
  });
  table.addEventListener('keydown', (ev) => {
    const entry = lane.controls.get(lc(c.name));
    const cur = entry.c.selected;
    const step = { ArrowDown: 1, ArrowUp: -1, PageDown: 10, PageUp: -10 }[ev.key];
    if (step) { ev.preventDefault(); choose((cur < 0 ? 0 : cur) + step); }
    else if (ev.key === 'Home' || ev.key === 'End') {
      ev.preventDefault();
      // The list holds a page of the rows: the window that alerts the key goes to the end of all.
      if ((lane.win.keys || []).includes(ev.key)) send(lane, { event: 'key', key: ev.key });
      else choose(ev.key === 'Home' ? 0 : entry.c.rows.length - 1);
    }
    else if (ev.key === 'Enter') { ev.preventDefault(); ev.stopPropagation(); pressDefault(lane, c.name); }
    else if (ev.key === 'ContextMenu' || (ev.shiftKey && ev.key === 'F10')) {
      if (!entry.c.menu || !entry.c.menu.length) return;
      ev.preventDefault();
      ev.stopPropagation();
      popupMenu(lane, entry.c, box, null);
    }
  });
  table.addEventListener('focus', () => { lane.focus = c.name; });
  register(lane, c, box, table);
  return box;
}

// The pop-up menu of a control: its items press their buttons; arrows, access letters, Enter and
// Esc work as in the menu bar.
function popupMenu(lane, c, box, at) {
  closePopup(lane);
  const menu = el('div', 'popup-menu');
  menu.setAttribute('role', 'menu');
  menu.dataset.control = c.name;
  c.menu.forEach((it) => {
    const b = el('button', 'menu-item');
    b.type = 'button';
    b.setAttribute('role', 'menuitem');
    accessText(b, it.text);
    b.dataset.access = it.access || '';
    b.dataset.control = it.control;
    b.disabled = !!it.disabled;
    b.addEventListener('click', () => { closePopup(lane, true); send(lane, { event: 'accepted', control: it.control }); });
    menu.append(b);
  });
  const table = box.querySelector('table');
  menu.addEventListener('keydown', (ev) => {
    const items = [...menu.querySelectorAll('button:not(:disabled)')];
    const i = items.indexOf(document.activeElement);
    if (ev.key === 'Escape') { closePopup(lane, true); }
    else if (ev.key === 'ArrowDown') (items[i + 1] || items[0]).focus();
    else if (ev.key === 'ArrowUp') (items[i - 1] || items[items.length - 1]).focus();
    else if (ev.key === 'Tab') closePopup(lane, true);
    else if (ev.key.length === 1 && !ev.ctrlKey) {
      const hit = items.find((b) => b.dataset.access === ev.key.toLowerCase());
      if (hit) hit.click();
    } else return;
    ev.preventDefault();
    ev.stopPropagation();
  });
  box.append(menu);
  const r = box.getBoundingClientRect();
  const sel = box.querySelector('tbody tr.selected');
  const p = at || (sel ? { x: sel.getBoundingClientRect().left + 40, y: sel.getBoundingClientRect().bottom } : { x: r.left + 40, y: r.top + 30 });
  menu.style.left = Math.max(0, Math.min(p.x, window.innerWidth - 200)) + 'px';
  menu.style.top = Math.max(0, Math.min(p.y, window.innerHeight - 40 * c.menu.length)) + 'px';
  lane.popup = { menu, table };
  const first = menu.querySelector('button:not(:disabled)');
  if (first) first.focus();
}

function closePopup(lane, refocus) {
  if (!lane.popup) return;
  const { menu, table } = lane.popup;
  lane.popup = null;
  menu.remove();
  if (refocus && table.isConnected) table.focus();
}

document.addEventListener('mousedown', (ev) => {
  if (ev.target.closest('.popup-menu')) return;
  for (const [, lane] of lanes) closePopup(lane);
});

function markSelected(body, row) {
  body.querySelectorAll('tr').forEach((tr) => {
    const on = Number(tr.dataset.row) === row;
    tr.classList.toggle('selected', on);
    tr.setAttribute('aria-selected', on ? 'true' : 'false');
    if (on) tr.scrollIntoView({ block: 'nearest' });
  });
}

function visible(lane, name) {
  const e = lane.controls.get(lc(name));
  return e && !e.c.hidden && !e.c.disabled && e.node.isConnected && e.node.offsetParent !== null;
}

// The default button; from a list, also "&Seleccionar" or "&Cambiar" when there is none.
// fromList: the list's name when the user accepted a row (double-click or Enter). With no button
// to press, the row itself is accepted (a list whose procedure acts on its rows, e.g. marks them).
function pressDefault(lane, fromList) {
  const w = lane.win;
  let b = w.controls.find((c) => c.kind === 'button' && c.default && !c.hidden && !c.disabled);
  if (!b && fromList) b = ['?select', '?change'].map((n) => w.controls.find((c) => lc(c.name) === n)).find((c) => c && visible(lane, c.name));
  if (b) send(lane, { event: 'accepted', control: b.name });
  else if (fromList) send(lane, { event: 'accepted', control: fromList });
  return !!b || !!fromList;
}

function patchWindow(lane, w, fresh) {
  const win = lane.winEl;
  win.querySelector('.titlebar .title').textContent = w.title;
  win.setAttribute('aria-label', w.title);
  const status = win.querySelector('.statusbar');
  status.textContent = '';
  (w.status || []).forEach((z) => status.append(el('span', 'zone', z)));
  status.hidden = !(w.status || []).some((z) => z);
  const optionValues = new Map();
  w.controls.forEach((c) => { if (c.kind === 'option') optionValues.set(lc(c.name), c.value); });
  w.controls.forEach((c) => {
    const e = lane.controls.get(lc(c.name));
    if (!e) return;
    const before = e.c;
    e.c = c;
    e.node.hidden = !!c.hidden;
    if (e.panel) e.panel.dataset.hidden = c.hidden ? '1' : '';
    if (e.input && 'disabled' in e.input) e.input.disabled = !!c.disabled;
    e.node.classList.toggle('disabled', !!c.disabled);
    if (c.tip) e.node.title = c.tip;
    if (c.required && e.input) e.input.required = true;
    switch (c.kind) {
      case 'prompt': case 'button': case 'check': case 'radio': case 'tab':
        if (fresh || before.text !== c.text) {
          const t = c.kind === 'check' || c.kind === 'radio' ? e.node.querySelector('span') : e.node;
          accessText(t, c.text);
        }
        if (c.kind === 'button') e.node.classList.toggle('default', !!c.default);
        if (c.kind === 'check' && !awaitingEcho(lane, c.name, !!c.checked)) e.input.checked = !!c.checked;
        if (c.kind === 'radio') e.input.checked = (optionValues.get(lc(c.parent)) || '').trimEnd() === (c.radioValue || '').trimEnd();
        break;
      case 'entry': case 'spin':
        if (!(document.activeElement === e.input && lane.dirty.has(c.name))) {
          e.input.value = c.value.trimEnd();
          lane.dirty.delete(c.name);
        }
        break;
      case 'string': e.node.textContent = c.value; break;
      case 'image': showPageImage(lane, e, c); break;
      case 'link': showFileLink(lane, e, c); break;
      case 'progress': {
        const v = Math.max(0, Math.min(100, Number(c.value) || 0));
        e.input.value = v;
        e.node.querySelector('.pct').textContent = v + ' %';
        break;
      }
      case 'sheet': {
        const tabs = w.controls.filter((k) => k.kind === 'tab' && lc(k.parent) === lc(c.name));
        tabs.forEach((t, idx) => {
          const te = lane.controls.get(lc(t.name));
          const on = idx === c.tab;
          te.node.classList.toggle('active', on);
          te.node.setAttribute('aria-selected', on ? 'true' : 'false');
          te.panel.hidden = !on;
        });
        break;
      }
      case 'list': {
        const rowsKey = JSON.stringify(c.rows);
        if (fresh || e.rowsKey !== rowsKey) {
          e.rowsKey = rowsKey;
          const body = e.input.querySelector('tbody');
          body.textContent = '';
          c.rows.forEach((r, i) => {
            const tr = el('tr');
            tr.dataset.row = i;
            r.forEach((cell, k) => {
              const td = el('td', null, cell.trimEnd());
              if (c.columns[k] && /^@?n/.test(c.columns[k].picture)) td.className = 'number';
              tr.append(td);
            });
            body.append(tr);
          });
          if (c.rows.length === 0) {
            const tr = el('tr', 'empty');
            const td = el('td', null, '');
            td.colSpan = c.columns.length || 1;
            tr.append(td);
            body.append(tr);
          }
        }
        markSelected(e.input.querySelector('tbody'), c.selected);
        break;
      }
      default: break;
    }
  });
  // The focus goes where the procedure put it (a field sent back after a failed check, the first
  // field of a new window), unless it only followed what the user typed.
  const followed = lc(w.focus) === lc(lane.typed || '') || (lane.unanswered && lane.unanswered.has(lc(w.focus)));
  if (fresh || (w.focus && w.focus !== lane.serverFocus && !followed)) {
    if (!focusControl(lane, w.focus) && fresh) focusFirst(lane);
  }
  if (lc(w.focus) === lc(lane.typed || '') && lane.unanswered) lane.unanswered.clear();
  lane.serverFocus = w.focus;
}

function focusControl(lane, name) {
  if (!name) return false;
  const e = lane.controls.get(lc(name));
  if (!e || !e.input || e.c.hidden || e.c.disabled || e.node.offsetParent === null) return false;
  e.input.focus();
  if (e.input.select && e.input.tagName === 'INPUT' && e.input.type === 'text') e.input.select();
  return true;
}

function focusables(lane) {
  return [...lane.winEl.querySelectorAll('.body input, .body button.btn, .body table, .buttons button')]
    .filter((x) => !x.disabled && x.offsetParent !== null && !x.closest('[hidden]'));
}

// Tab and Shift+Tab go round the controls of the modal window (or of its message box), never out.
function cycleFocus(ev, list) {
  if (!list.length) return;
  ev.preventDefault();
  const i = list.indexOf(document.activeElement);
  const next = ev.shiftKey ? (i <= 0 ? list.length - 1 : i - 1) : (i + 1) % list.length;
  list[next].focus();
}

function focusFirst(lane) {
  const f = focusables(lane).find((x) => x.tagName === 'INPUT' || x.tagName === 'TABLE') || focusables(lane)[0];
  if (f) f.focus();
}

async function send(lane, ev) {
  if (!lane.win) return;
  const values = {};
  for (const [k, v] of lane.dirty) values[k] = v;
  if (Object.keys(values).length) ev.values = values;
  if (ev.control) lane.typed = ev.control;
  else if (lane.dirty.size) lane.typed = [...lane.dirty.keys()].pop();
  // Every control sent and not yet answered: a state drawn before the server saw the latest of
  // them may still name an earlier one as the focus.
  if (lane.typed) (lane.unanswered = lane.unanswered || new Set()).add(lc(lane.typed));
  lane.dirty.clear();
  try {
    await post('/api/event', { lane: lane.number, window: lane.win.id, event: ev });
  } catch (e) {
    if (lane.winEl) {
      const err = lane.winEl.querySelector('.error-line');
      err.textContent = e.message;
      err.dataset.local = '1';
    }
  }
}

function accessTarget(lane, letter) {
  for (const [, e] of lane.controls) {
    const c = e.c;
    if (c.hidden || c.disabled || c.access !== letter || e.node.offsetParent === null) continue;
    if (['button', 'check', 'radio', 'tab'].includes(c.kind)) return { click: e.input };
    if (c.kind === 'prompt') {
      // The field after the prompt.
      const row = e.node.closest('.row');
      const f = row && row.querySelector('.field input');
      if (f) return { focus: f };
    }
  }
  return null;
}

function windowKey(lane, ev) {
  if (lane.el.querySelector('.dialog')) return;
  const w = lane.win;
  if (!w) return;
  const key = (ev.altKey && ev.key === 'F11') ? 'Alt+F11' : (ev.altKey && ev.key === 'F12') ? 'Alt+F12'
    : (ev.ctrlKey && (ev.key === "'" || ev.code === 'Quote')) ? "Ctrl+'" : '';
  if (key) {
    ev.preventDefault();
    if ((w.keys || []).includes(key)) {
      // The history key works on the field that has the focus: the model learns it from its value.
      const f = lane.controls.get(lc(lane.focus || ''));
      if (f && f.input && f.input.tagName === 'INPUT' && f.input.type === 'text' && !lane.dirty.has(f.c.name)) lane.dirty.set(f.c.name, f.input.value);
      send(lane, { event: 'key', key });
    }
    return;
  }
  if (ev.key === 'Escape') { ev.preventDefault(); send(lane, { event: 'close' }); return; }
  if (ev.key === 'Tab' && !ev.altKey && !ev.ctrlKey) { cycleFocus(ev, focusables(lane)); return; }
  if (ev.altKey && !ev.ctrlKey && ev.key.length === 1) {
    const t = accessTarget(lane, ev.key.toLowerCase());
    if (t) {
      ev.preventDefault();
      ev.stopPropagation();
      if (t.click) { t.click.focus(); t.click.click(); } else t.focus.focus();
    }
    return;
  }
  if (ev.key === 'Enter' && ev.target.tagName === 'INPUT' && ev.target.type === 'text') {
    ev.preventDefault();
    const name = ev.target.dataset.control;
    const list = focusables(lane);
    const next = list[list.indexOf(ev.target) + 1];
    if (lane.dirty.has(name)) send(lane, { event: 'accepted', control: name });
    // Enter moves on like Tab; on the last field it presses the default button.
    if (next && next.tagName === 'INPUT') next.focus();
    else if (!pressDefault(lane, false) && next) next.focus();
  }
}

function spinStep(lane, c, input, dir) {
  let text = input.value.trim();
  if (isDate(c)) {
    const d = parseDate(text) || new Date();
    d.setDate(d.getDate() + dir * (c.step || 1));
    input.value = formatDate(d, c.picture);
  } else {
    let v = Number(text.replace(/[,$\s]/g, '')) || 0;
    v += dir * (c.step || 1);
    if (c.high > c.low) v = Math.max(c.low, Math.min(c.high, v));
    input.value = String(Math.round(v * 1e6) / 1e6);
  }
  lane.dirty.set(c.name, input.value);
  send(lane, { event: 'accepted', control: c.name });
}

// ---------- dates and the calendar ----------

const MONTHS = ['Enero', 'Febrero', 'Marzo', 'Abril', 'Mayo', 'Junio', 'Julio', 'Agosto', 'Septiembre', 'Octubre', 'Noviembre', 'Diciembre'];

function parseDate(text) {
  const m = /^(\d{1,2})[./-](\d{1,2})[./-](\d{2}|\d{4})$/.exec(text.trim());
  if (!m) return null;
  let y = Number(m[3]);
  // Two-digit years as the host reads them: the year of its century at most 20 years ahead.
  if (m[3].length === 2) {
    const now = new Date().getFullYear();
    y += now - (now % 100);
    if (y > now + 20) y -= 100;
    else if (y <= now - 80) y += 100;
  }
  const d = new Date(y, Number(m[2]) - 1, Number(m[1]));
  return isNaN(d) ? null : d;
}

function formatDate(d, picture) {
  const dd = String(d.getDate()).padStart(2, '0');
  const mm = String(d.getMonth() + 1).padStart(2, '0');
  const yyyy = String(d.getFullYear());
  return dd + '.' + mm + '.' + (/^@?D/.test(picture) ? yyyy : yyyy.slice(2));
}

function openCalendar(lane, c, input, wrap) {
  const old = wrap.querySelector('.calendar');
  if (old) { old.remove(); return; }
  let shown = parseDate(input.value) || new Date();
  const picked = parseDate(input.value);
  const box = el('div', 'calendar');
  box.setAttribute('role', 'dialog');
  box.setAttribute('aria-label', 'Calendario');
  const draw = () => {
    box.textContent = '';
    const head = el('div', 'cal-head');
    const prev = el('button', null, '‹');
    const next = el('button', null, '›');
    prev.type = next.type = 'button';
    prev.title = 'Mes anterior';
    next.title = 'Mes siguiente';
    prev.addEventListener('click', () => { shown = new Date(shown.getFullYear(), shown.getMonth() - 1, 1); draw(); });
    next.addEventListener('click', () => { shown = new Date(shown.getFullYear(), shown.getMonth() + 1, 1); draw(); });
    head.append(prev, el('span', null, MONTHS[shown.getMonth()] + ' ' + shown.getFullYear()), next);
    box.append(head);
    const grid = el('div', 'cal-grid');
    ['Lu', 'Ma', 'Mi', 'Ju', 'Vi', 'Sá', 'Do'].forEach((d) => grid.append(el('span', 'dow', d)));
    const first = new Date(shown.getFullYear(), shown.getMonth(), 1);
    const lead = (first.getDay() + 6) % 7;
    for (let i = 0; i < lead; i++) grid.append(el('span'));
    const days = new Date(shown.getFullYear(), shown.getMonth() + 1, 0).getDate();
    for (let d = 1; d <= days; d++) {
      const b = el('button', 'day', String(d));
      b.type = 'button';
      const date = new Date(shown.getFullYear(), shown.getMonth(), d);
      if (picked && date.getTime() === picked.getTime()) b.classList.add('picked');
      b.addEventListener('click', () => {
        input.value = formatDate(date, c.picture);
        lane.dirty.set(c.name, input.value);
        box.remove();
        input.focus();
        send(lane, { event: 'accepted', control: c.name });
      });
      grid.append(b);
    }
    box.append(grid);
    const foot = el('div', 'cal-foot');
    const cancel = el('button', 'btn', 'Cancelar');
    cancel.type = 'button';
    cancel.addEventListener('click', () => { box.remove(); input.focus(); });
    foot.append(cancel);
    box.append(foot);
  };
  box.addEventListener('keydown', (ev) => { if (ev.key === 'Escape') { ev.stopPropagation(); box.remove(); input.focus(); } });
  draw();
  wrap.append(box);
  const b = box.querySelector('.day.picked') || box.querySelector('.day');
  if (b) b.focus();
}

// ---------- dialogs ----------

function renderDialog(lane, d) {
  const current = lane.el.querySelector(':scope > .dialog-shade');
  if (!d) {
    if (current) current.remove();
    lane.dialogId = 0;
    if (current && lane.winEl) focusControl(lane, lane.focus) || focusFirst(lane);
    return;
  }
  if (current && lane.dialogId === d.id) return;
  if (current) current.remove();
  lane.dialogId = d.id;
  const shade = el('div', 'dialog-shade');
  const box = el('div', 'dialog ' + d.kind);
  box.setAttribute('role', 'alertdialog');
  box.dataset.dialog = d.id;
  shade.append(box);
  lane.el.append(shade);
  if (d.kind === 'file') { fileDialog(lane, d, box); return; }
  if (d.kind === 'print') { printDialog(lane, d, box); return; }
  const cap = el('header', 'titlebar');
  cap.append(el('span', 'title', d.caption || ''));
  const body = el('div', 'dialog-body');
  const icon = el('span', 'icon icon-' + d.icon, ICONS[d.icon] || '');
  if (!ICONS[d.icon]) icon.hidden = true;
  const text = el('div', 'dialog-text');
  (d.lines || [d.text]).forEach((line) => text.append(el('p', null, line)));
  body.append(icon, text);
  const buttons = el('div', 'buttons');
  let focus = null;
  d.buttons.forEach((b) => {
    const btn = el('button', 'btn', d.kind === 'stop' ? b : (BUTTON_TEXT[b] || b));
    btn.type = 'button';
    btn.dataset.button = b;
    if (b === d.default) { btn.classList.add('default'); focus = btn; }
    btn.addEventListener('click', () => answer(lane, d, { button: b }));
    buttons.append(btn);
  });
  box.append(cap, body, buttons);
  box.addEventListener('keydown', (ev) => {
    if (ev.key === 'Escape' && d.buttons.includes('Cancel')) { ev.preventDefault(); answer(lane, d, { button: 'Cancel' }); }
    if (ev.key === 'Tab') cycleFocus(ev, [...buttons.querySelectorAll('button')]);
    if (ev.key === 'ArrowRight' || ev.key === 'ArrowLeft') {
      const bs = [...buttons.querySelectorAll('button')];
      const i = bs.indexOf(document.activeElement);
      (bs[(i + (ev.key === 'ArrowRight' ? 1 : bs.length - 1)) % bs.length] || bs[0]).focus();
    }
    ev.stopPropagation();
  });
  (focus || buttons.querySelector('button')).focus();
}

async function answer(lane, d, a) {
  try {
    await post('/api/answer', { lane: lane.number, dialog: d.id, answer: a });
  } catch (e) {
    const err = lane.el.querySelector('.dialog .error-line');
    if (err) err.textContent = e.message;
  }
}

// Filter "Archivos de Texto|*.txt|Todos|*.*" -> [{text, patterns}]
function filters(text) {
  const parts = (text || '').split('|');
  const out = [];
  for (let i = 0; i + 1 < parts.length; i += 2) out.push({ text: parts[i], patterns: parts[i + 1].split(';').map((p) => p.trim()) });
  if (!out.length) out.push({ text: 'Todos los archivos', patterns: ['*.*'] });
  return out;
}

function matches(name, patterns) {
  return patterns.some((p) => {
    if (p === '*.*' || p === '*') return true;
    const re = new RegExp('^' + p.replace(/[.+^${}()|[\]\\]/g, '\\$&').replace(/\*/g, '.*').replace(/\?/g, '.') + '$', 'i');
    return re.test(name);
  });
}

function fileDialog(lane, d, box) {
  const cap = el('header', 'titlebar');
  cap.append(el('span', 'title', d.title || 'Abrir archivo'));
  const where = el('div', 'file-where');
  const list = el('div', 'file-list');
  list.tabIndex = 0;
  const nameRow = el('div', 'row');
  const nameLab = el('label', 'prompt', 'Archivo:');
  const name = el('input', 'entry');
  name.type = 'text';
  name.size = 50;
  name.readOnly = true;
  nameRow.append(nameLab, name);
  const filterSel = el('select');
  const fl = filters(d.filter);
  fl.forEach((f, i) => { const o = el('option', null, f.text + ' (' + f.patterns.join(';') + ')'); o.value = i; filterSel.append(o); });
  const upRow = el('div', 'upload');
  const upLab = el('label', null, 'Subir a la carpeta de importación: ');
  const up = el('input');
  up.type = 'file';
  upLab.append(up);
  upRow.append(upLab);
  const err = el('div', 'error-line');
  const buttons = el('div', 'buttons');
  const open = el('button', 'btn default', 'Abrir');
  const cancel = el('button', 'btn', 'Cancelar');
  open.type = cancel.type = 'button';
  open.disabled = true;
  buttons.append(open, cancel);
  box.append(cap, where, list, nameRow, filterSel, upRow, err, buttons);
  let folder = d.folder || '';
  let chosen = '';
  const choose = (path) => { chosen = path; name.value = path; open.disabled = !path; };
  const load = async (f) => {
    try {
      const data = await call('GET', '/api/files?folder=' + encodeURIComponent(f));
      folder = data.path;
      where.textContent = data.path;
      list.textContent = '';
      const roots = el('div', 'file-roots');
      data.roots.forEach((r) => {
        const b = el('button', 'root', r);
        b.type = 'button';
        b.addEventListener('click', () => load(r));
        roots.append(b);
      });
      list.append(roots);
      if (data.parent) {
        const b = el('button', 'dir', '..');
        b.type = 'button';
        b.addEventListener('click', () => load(data.parent));
        list.append(b);
      }
      data.dirs.forEach((dn) => {
        const b = el('button', 'dir', dn + '/');
        b.type = 'button';
        b.addEventListener('click', () => load(data.path + '/' + dn));
        list.append(b);
      });
      const pats = fl[Number(filterSel.value) || 0].patterns;
      data.files.filter((f2) => matches(f2.name, pats)).forEach((f2) => {
        const b = el('button', 'file', f2.name);
        b.type = 'button';
        b.title = f2.size + ' bytes';
        b.addEventListener('click', () => choose(data.path + '/' + f2.name));
        b.addEventListener('dblclick', () => { choose(data.path + '/' + f2.name); open.click(); });
        list.append(b);
      });
      err.textContent = '';
    } catch (e) {
      err.textContent = e.message;
      if (f) load('');
    }
  };
  filterSel.addEventListener('change', () => load(folder));
  up.addEventListener('change', async () => {
    if (!up.files.length) return;
    const fd = new FormData();
    fd.append('file', up.files[0]);
    try {
      const r = await call('POST', '/api/upload', fd);
      await load(r.path.substring(0, r.path.lastIndexOf('/')));
      choose(r.path);
    } catch (e) {
      err.textContent = e.message;
    }
  });
  open.addEventListener('click', () => { if (chosen) answer(lane, d, { path: chosen }); });
  cancel.addEventListener('click', () => answer(lane, d, { path: '' }));
  box.addEventListener('keydown', (ev) => {
    if (ev.key === 'Escape') { ev.preventDefault(); answer(lane, d, { path: '' }); }
    if (ev.key === 'Tab') cycleFocus(ev, [...box.querySelectorAll('button, input, select, .file-list')].filter((x) => !x.disabled && x.offsetParent !== null));
    ev.stopPropagation();
  });
  load(folder);
  cancel.focus();
}

// ---------- keyboard outside windows ----------

document.addEventListener('keydown', (ev) => {
  if (menuKey(ev)) { ev.preventDefault(); return; }
  if (ev.key === 'F10' && !ev.shiftKey && !document.querySelector('.dialog')) {
    const first = document.querySelector('.menubar .menu-head');
    if (first) { ev.preventDefault(); closeMenus(); first.focus(); }
    return;
  }
  if (ev.altKey && !ev.ctrlKey && ev.key.length === 1) {
    const letter = ev.key.toLowerCase();
    const head = [...document.querySelectorAll('.menubar > .menu-group > .menu-head')].find((h) => h.dataset.access === letter);
    if (head) { ev.preventDefault(); head.click(); }
  }
});

document.getElementById('logout').addEventListener('click', async () => {
  try { await call('POST', '/api/logout'); } catch (e) { /* gone already */ }
  toLogin();
});

async function boot() {
  try {
    const s = await call('GET', '/api/session');
    csrf = s.csrf;
    document.getElementById('who').textContent = s.user;
    buildMenu(await call('GET', '/api/menu'));
    poll();
  } catch (e) {
    if (e.status !== 401) showNotice(e.message);
  }
}

boot();
