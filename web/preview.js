// The report preview's parts: the page picture with its zoom, the download of a file a window
// offers, and printing a file on this machine. The host serves a file only while a window of the
// session shows it (/api/shown).

function shownUrl(lane, c) {
  return '/api/shown?lane=' + lane.number + '&window=' + lane.win.id +
    '&control=' + encodeURIComponent(c.name) + '&v=' + encodeURIComponent(c.value || '');
}

// The page picture, fitted to the window's width at 100 %; the buttons zoom it.
function pageImage(lane, c) {
  const wrap = el('div', 'page-view');
  const tools = el('div', 'page-zoom');
  const img = el('img', 'page');
  img.alt = 'Página del reporte';
  let zoom = 100;
  const label = el('span', 'zoom', '100 %');
  const set = (z) => {
    zoom = Math.max(25, Math.min(400, z));
    label.textContent = zoom + ' %';
    img.style.width = (8.5 * 96 * zoom / 100) + 'px';
  };
  [['−', -25], ['+', 25]].forEach(([t, step]) => {
    const b = el('button', 'btn zoom-' + (step < 0 ? 'out' : 'in'), t);
    b.type = 'button';
    b.title = step < 0 ? 'Alejar' : 'Acercar';
    b.addEventListener('click', () => set(zoom + step));
    tools.append(b);
  });
  tools.insertBefore(label, tools.lastChild);
  const frame = el('div', 'page-frame');
  frame.append(img);
  wrap.append(tools, frame);
  set(100);
  register(lane, c, wrap, img);
  return wrap;
}

function showPageImage(lane, e, c) {
  const url = c.value ? shownUrl(lane, c) : '';
  if (e.input.dataset.url === url) return;
  e.input.dataset.url = url;
  e.input.hidden = !url;
  if (url) e.input.src = url;
}

function fileLink(lane, c) {
  const a = el('a', 'btn link');
  a.dataset.control = c.name;
  accessText(a, c.text);
  register(lane, c, a, null);
  return a;
}

function showFileLink(lane, e, c) {
  e.node.href = shownUrl(lane, c) + '&download=1';
  e.node.setAttribute('download', '');
}

// A print dialog: the file goes to this machine's printer through the browser's own dialog.
function printDialog(lane, d, box) {
  box.append(el('div', 'text', d.text || 'Imprimiendo'));
  const frame = el('iframe', 'print-frame');
  frame.src = '/api/shown?lane=' + lane.number + '&dialog=' + d.id;
  const done = (printed) => call('POST', '/api/answer', { lane: lane.number, dialog: d.id, answer: { printed } })
    .catch(() => {});
  frame.addEventListener('load', () => {
    try {
      frame.contentWindow.focus();
      frame.contentWindow.print();
      done(true);
    } catch (err) {
      done(false);
    }
  });
  const cancel = el('button', 'btn', 'Cancelar');
  cancel.type = 'button';
  cancel.addEventListener('click', () => done(false));
  box.append(frame, cancel);
}
