// A period's interface run as a user does it: the special-links window, the payroll, the payroll
// period and the accounting period chosen through their lookups, the consolidation with its moving
// progress bar, then the MUTRA and housing links; the files they leave in salidas/ are read back.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import { tempDir, demoDatabase, startServer, launch, newPage, signIn, menu, win, dialog, shot, sql, idle, choose, noMessage } from './support.mjs';

// The consolidation moves its bar between rows, and the page sees a new state at most every few
// hundredths of a second: the period needs some thousands of rows for the bar to be seen moving.
const EMPLOYEES = 6000;

let dir, demo, server, browser;

before(async () => {
  dir = tempDir();
  demo = demoDatabase(dir, EMPLOYEES);
  server = await startServer(dir, demo.db);
  browser = await launch();
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.stop();
});

async function value(w, name) {
  return (await w.locator(`input[data-control="${name}" i]`).inputValue()).trim();
}

// Runs a link window from the hub with "Borrar Exportación Anterior" ticked.
async function runLink(page, hub, button, title, file) {
  await hub.locator('button', { hasText: button }).click();
  const link = win(page, title);
  await link.waitFor();
  assert.equal(await link.locator('.check', { hasText: 'Borrar Exportación Anterior' }).count(), 1);
  assert.equal(await value(link, file.control), file.path);
  await link.locator('input[data-control="?LOC:BRRFIL" i]').check();
  await shot(page, file.shot);
  await link.locator('button', { hasText: 'Aceptar' }).click();
  await link.waitFor({ state: 'detached' });
  await noMessage(page);
  await hub.waitFor();
}

// Payroll 01/01, period 2024/06/02 and accounting period 2024/05, chosen through the lookups.
async function choosePeriod(page, hub) {
  // The payroll: typed alone it is not a payroll (the class is missing), so its lookup opens.
  const type = hub.locator('input[data-control="?GLO:TIPO_NOM"]');
  await type.fill('01');
  await type.press('Tab');
  await choose(page, 'Nóminas', '01', '01');
  await page.waitForFunction(() => document.querySelector('input[data-control="?GLO:CLASE_NOM"]').value.trim() === '01');
  // The payroll period through its "..." lookup; the accounting period follows it.
  await hub.locator('button[data-control="?CallLookCPR"]').click();
  await choose(page, 'Periodos de Nómina', '01', '01', '2024', '06', '02');
  await page.waitForFunction(() => document.querySelector('input[data-control="?GLO:MES_M"]').value.trim() === '06');
  assert.deepEqual(await Promise.all(['?GLO:ANO', '?GLO:MES', '?GLO:PRD', '?GLO:ANO_M'].map((n) => value(hub, n))), ['2024', '06', '02', '2024']);
  // Another accounting period through its lookup: its week goes into the housing file.
  await hub.locator('button[data-control="?CallLookCPC"]').click();
  await choose(page, 'Periodos Contables', '1', '2024', '05');
  await page.waitForFunction(() => document.querySelector('input[data-control="?GLO:MES_M"]').value.trim() === '05');
}

// The lines of an export file: every one ended by CR LF.
function lines(file) {
  const text = readFileSync(file, 'latin1');
  assert.ok(text.length > 0, file + ' está vacío');
  assert.ok(text.endsWith('\r\n'), file + ' no termina en CR LF');
  const body = text.slice(0, -2).split('\r\n');
  assert.ok(body.every((l) => !l.includes('\n') && !l.includes('\r')), file + ': un fin de línea que no es CR LF');
  return body;
}

test('a period run: hub, consolidation with its progress bar, MUTRA and housing files', async (t) => {
  const page = await newPage(browser);
  await signIn(page, server.url, demo.user, demo.password);
  await menu(page, 'Vivvorn', 'Enlaces Especiales');
  const hub = win(page, 'Enlaces Especiales');
  await hub.waitFor();
  await noMessage(page);
  const offered = () => hub.locator('.buttons button:visible, .button-row button:visible').allTextContents();
  assert.deepEqual(await offered(), ['Salir'], 'no selection yet: only "Salir"');

  await choosePeriod(page, hub);
  // A valid selection and no consolidated movement yet: only the consolidation is offered.
  await hub.locator('button', { hasText: 'Consolidacion' }).waitFor();
  assert.deepEqual(await offered(), ['Consolidacion', 'Salir']);
  await shot(page, 'qxvrn-hub-before.png');

  await hub.locator('button', { hasText: 'Consolidacion' }).click();
  const consol = win(page, 'Consolidacion de Novedades');
  await consol.waitFor();
  const mekName = await value(consol, '?GLO:MEK');
  assert.equal(mekName, '.\\MEK0101', 'the default name of the payroll 01/01');
  // Every value the bar shows while the process runs, as the page draws it.
  await page.evaluate(() => {
    window.seen = [];
    const tick = () => {
      const p = document.querySelector('.win progress');
      if (p && window.seen[window.seen.length - 1] !== Number(p.value)) window.seen.push(Number(p.value));
      if (!window.stopSeeing) requestAnimationFrame(tick);
    };
    tick();
  });
  await consol.locator('input[data-control="?LOC:BRRFIL" i]').check();
  await consol.locator('button', { hasText: 'Aceptar' }).click();
  await page.waitForFunction(() => window.seen.some((v) => v > 0 && v < 100), null, { timeout: 60000 });
  await shot(page, 'qxvrn-consolidation-running.png');
  await consol.waitFor({ state: 'detached', timeout: 60000 });
  await noMessage(page);
  const seen = await page.evaluate(() => { window.stopSeeing = true; return window.seen; });
  t.diagnostic('valores de la barra: ' + seen.join(', '));
  const moving = seen.filter((v) => v > 0 && v < 100);
  assert.ok(new Set(moving).size >= 2, 'the bar took several values: ' + seen.join(','));
  assert.ok(moving[1] > moving[0], 'the bar went forward: ' + seen.join(','));

  // The file named in the window holds the consolidated records, and its name is kept per payroll.
  const mek = path.join(dir, mekName.replace(/^\.\\/, ''));
  assert.ok(existsSync(mek) && statSync(mek).size > 0, mek);
  assert.match(readFileSync(path.join(dir, 'MVORN.INI'), 'latin1'), /\[VORN\w*0101\]\r?\nMEK=\.\\MEK0101/);
  // With movement on file the hub offers every link without being reopened.
  await hub.locator('button', { hasText: 'Enlace de MUTRA' }).waitFor();
  assert.equal((await offered()).length, 11);
  await shot(page, 'qxvrn-hub-after.png');

  await runLink(page, hub, 'Enlace de MUTRA', 'Exportación MUTRA', { control: '?ENL:ARH_MUTRA', path: '.\\salidas\\MUTRA.TXT', shot: 'qxvrn-link-mutra.png' });
  await runLink(page, hub, 'Enlace de Vivienda', 'Enlace de Vivienda', { control: '?ENL:ARH_VIV', path: '.\\salidas\\VIVIENDA.TXT', shot: 'qxvrn-link-housing.png' });
  await hub.locator('button', { hasText: 'Salir' }).click();
  await hub.waitFor({ state: 'detached' });
  await idle(page);
  await page.context().close();

  // MUTRA: blank, employee (4), area (3), concept (3), two blanks, whole pesos (8 digits).
  const mutra = lines(path.join(dir, 'salidas', 'MUTRA.TXT'));
  for (const l of mutra) assert.match(l, /^ .{4}.{3}.{3} {2}\d{8}$/, JSON.stringify(l));
  assert.ok(mutra.every((l) => Number(l.slice(13)) > 0), 'only positive values are written');
  const ofPayroll = new Set(sql(dir, "select substr(EMPLEADO,1,4) from EMP where TIPO_NOM='01' and CLASE_NOM='01'").split('\n'));
  assert.ok(mutra.every((l) => ofPayroll.has(l.slice(1, 5).trim())), 'only employees of the payroll 01/01');
  // The concepts without pending adjustments come from the liquidated movement alone: their lines
  // are the period's sums per employee, rounded to pesos, in employee and concept order.
  const plain = sql(dir, `select CONCEPTO from CAD where AGRUPACION=(select AGRUP_MUTRA from ENL) and PORCENTAJE=100
    and CONCEPTO not in (select CONCEPTO from AJE where ANO_ACT='2024' and MES_ACT='06' and PERIODO_ACT='02')`).split('\n');
  assert.ok(plain.includes('001'), plain.join(','));
  // (sql() trims its output, so the lines are compared without their leading blank.)
  const expected = sql(dir, `select substr(E.EMPLEADO||'    ',1,4)||substr(E.AREA||'   ',1,3)||substr(M.CONCEPTO||'   ',1,3)||'  '||
      substr('00000000'||cast(round(sum(M.VALOR)) as integer), -8)
    from EMP E join MLQ M on M.EMPLEADO=E.EMPLEADO
    where E.TIPO_NOM='01' and E.CLASE_NOM='01' and M.TIPO='01' and M.CLASE='01' and M.ANO='2024' and M.MES='06' and M.PERIODO='02'
      and trim(M.ESTADO)='' and M.CONCEPTO in (${plain.map((c) => `'${c}'`).join(',')})
    group by E.EMPLEADO, M.CONCEPTO having sum(M.VALOR) > 0 order by E.EMPLEADO, M.CONCEPTO`).split('\n');
  const written = mutra.filter((l) => plain.includes(l.slice(8, 11).trim())).map((l) => l.slice(1));
  assert.ok(expected.length > 0);
  assert.deepEqual(written, expected);

  // Housing: 54 characters; fund "2", the week of the accounting period chosen (2024/05).
  const housing = lines(path.join(dir, 'salidas', 'VIVIENDA.TXT'));
  assert.ok(housing.length > 0);
  const week = sql(dir, "select substr('0'||SEMANA, -2) from CPC where COMPANIA='1' and ANO='2024' and MES='05'");
  for (const l of housing) {
    assert.equal(l.length, 54, JSON.stringify(l));
    assert.match(l, /^1.{4}2.{3}\d{6} \d{13}00[N ]\d{13}00[N ][01]\d{5}$/, JSON.stringify(l));
    assert.equal(l.slice(52), week, JSON.stringify(l));
    // The short date at the end repeats the line date: last digit of its year, then its month.
    assert.equal(l[49] + l.slice(50, 52), l[14] + l.slice(11, 13), 'date: ' + JSON.stringify(l));
    assert.equal(l[48], Number(l.slice(32, 45)) !== 0 ? '1' : '0', 'indicator: ' + JSON.stringify(l));
    assert.ok(ofPayroll.has(l.slice(1, 5).trim()), JSON.stringify(l));
  }
});

test('the five other links from the hub, each file in its layout, and every run in the journal', async () => {
  const page = await newPage(browser);
  await signIn(page, server.url, demo.user, demo.password);
  await menu(page, 'Vivvorn', 'Enlaces Especiales');
  const hub = win(page, 'Enlaces Especiales');
  await hub.waitFor();
  await choosePeriod(page, hub);
  // The consolidation of the test before is on file: every link is offered.
  await hub.locator('button', { hasText: 'Enlace de Saldos' }).waitFor();
  const links = [
    ['Enlace de Saldos', 'Enlace de Saldos', '?ENL:ARH_SAL', 'SALDOS.TXT', 50, /^S.{4}\d{5}.{3}\d{15}[N ]\d{15}[N ].{5}$/],
    ['Enlace de Empleados', 'Enlace de Empleados', '?ENL:ARH_EMP', 'EMPLEADOS.TXT', 173, /^\d{14}.{30}[569][123]\d{8}.{8}.{11}[12] {30}\d{20}  .{16} [01] [01] {6}.{4}\d{6}.{4}\d{6}X$/],
    ['Enlace de Mantenimiento', 'Enlace de Mantenimiento', '?ENL:ARH_MTO', 'MANTENIMIENTO.TXT', 35, /^ .{4} {5}.{3}\d{15}[N ] .{5}$/],
    ['Enlace de Prestamos', 'Enlace de Préstamos', '?ENL:ARH_PRE', 'PRESTAMOS.TXT', 43, /^3.{4}\d \d{10}2 {6}.{3}\d{15}[N ]$/],
    ['Enlace de Cooperativa', 'Enlace de Cooperativa', '?ENL:ARH_COOP', 'COOPERATIVA.TXT', 18, /^.{4}.{3}\d{10}[* ]$/],
  ];
  for (const [button, title, control, file] of links)
    await runLink(page, hub, button, title, { control, path: '.\\salidas\\' + file, shot: 'qxvrn-link-' + file.toLowerCase() + '.png' });
  await hub.locator('button', { hasText: 'Salir' }).click();
  await hub.waitFor({ state: 'detached' });
  for (const [, , , file, width, layout] of links) {
    const body = lines(path.join(dir, 'salidas', file));
    for (const l of body) {
      assert.equal(l.length, width, file + ': ' + JSON.stringify(l));
      assert.match(l, layout, file + ': ' + JSON.stringify(l));
    }
  }

  // The journal lists the runs, the newest first.
  await menu(page, 'Enlaces', 'Historial de Enlaces');
  const history = win(page, 'Historial de Enlaces');
  await history.waitFor();
  const rows = history.locator('.list table tbody tr');
  await rows.first().waitFor();
  const first = await rows.first().textContent();
  assert.match(first, /Tvrn:WdwExpCoo/, first);
  assert.match(first, /Completado/, first);
  assert.match(first, /COOPERATIVA\.TXT/, first);
  await shot(page, 'qxvrn-history.png');
  await history.locator('button', { hasText: 'Salir' }).click();
  await history.waitFor({ state: 'detached' });
  await idle(page);
  await page.context().close();
});
