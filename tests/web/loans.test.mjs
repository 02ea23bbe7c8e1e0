// A loan through to payroll as a clerk takes it: an imported loan completed in its form, then
// marked and transferred in "Transferir Prestamos Individual", leaving one payroll loan, and the
// listing of the transferred loans printed to a PDF.
import { test, before, after } from 'node:test';
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import path from 'node:path';
import assert from 'node:assert/strict';
import { tempDir, demoDatabase, startServer, launch, newPage, signIn, menu, win, shot, sql, idle, cells } from './support.mjs';

let dir, demo, server, browser;
const number = '209900000001';

before(async () => {
  dir = tempDir();
  demo = demoDatabase(dir);
  // An imported loan of an employee whose payroll type is on file, ahead of the demo's own loans
  // in the employee order.
  const employee = sql(dir, 'select EMPLEADO from EMP where TIPO_NOM in (select TIPO_NOM from TNM) order by EMPLEADO limit 1');
  sql(dir, `insert into MPC (N_PRESTAMO, EMPLEADO, DESCRIPCION, F_PRESTAMO, CLASE_PRE, CALENDAR, VALOR, CUOTA, PLAZO,
            TP_AMORTIZA, AMORTIZACION, F_PAGO, ESTADO, OBS_ERR)
            values ('${number}', '${employee}', 'LIBRE INVERSI', '2024-06-03', 'LIB', '', 500000, 0, 0, 'C', 0, 'N', '2', 'Faltan Datos')`);
  server = await startServer(dir, demo.db);
  browser = await launch();
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.stop();
});

test('complete an imported loan, then transfer it individually', async () => {
  const page = await newPage(browser);
  await signIn(page, server.url, demo.user, demo.password);

  await menu(page, 'Préstamos', 'Complementación');
  const browse = win(page, 'Complementar Préstamos').first();
  const list = browse.locator('.list table');
  await list.locator('tbody tr', { hasText: number }).click();
  await browse.locator('button', { hasText: 'Cambiar' }).click();
  const form = page.locator('.win').filter({ has: page.locator('input[data-control="?MPC:CUOTA"]') });
  await form.waitFor();
  assert.equal(await form.locator('.titlebar .title').textContent(), 'Complementar Préstamos');
  // The imported "C" and "N" are no caption: no radio is chosen in those groups.
  assert.equal(await form.locator('label.radio', { hasText: 'Cuotas' }).locator('input').isChecked(), false);
  assert.equal(await form.locator('label.radio', { hasText: 'Nómina' }).locator('input').isChecked(), false);
  const cuota = form.locator('input[data-control="?MPC:CUOTA"]');
  await cuota.fill('50000');
  await cuota.press('Tab');
  for (const caption of ['Cuotas', 'Juliano', 'Nómina', ' - Pendiente']) await form.locator('label.radio', { hasText: caption }).click();
  await shot(page, 'qxvrn-loan-form.png');
  await form.locator('button', { hasText: 'Aceptar' }).click();
  await form.waitFor({ state: 'detached' });
  await browse.locator('button', { hasText: 'Salir' }).click();
  await idle(page);
  assert.equal(sql(dir, `select TP_AMORTIZA || '|' || CALENDAR || '|' || F_PAGO || '|' || ESTADO || '|' || CUOTA from MPC where N_PRESTAMO = '${number}'`),
    'Cuotas|J|Nómina||50000.0');

  await menu(page, 'Préstamos', 'Transferencia a Nómina', 'Transferencia Individual');
  const pick = win(page, 'Transferir Prestamos Individual');
  const marks = pick.locator('.list table');
  const row = marks.locator('tbody tr', { hasText: number });
  await row.dblclick();
  await page.waitForFunction((n) => [...document.querySelectorAll('.list tbody tr')]
    .some((tr) => tr.textContent.includes(n) && tr.children[0].textContent.trim() === '1'), number);
  await pick.locator('button', { hasText: 'Procesar Marcados' }).click();
  await row.waitFor({ state: 'detached' });
  const shown = await cells(marks);
  assert.ok(shown.every((r) => !r.includes(number)), 'the transferred loan left the list');
  await pick.locator('button', { hasText: 'Salir' }).click();
  await idle(page);

  assert.equal(sql(dir, `select ESTADO || '|' || OBS_ERR from MPC where N_PRESTAMO = '${number}'`), '1|Transferido');
  const year = new Date().getFullYear();
  assert.match(sql(dir, `select N_PRESTAMO || '|' || VALOR || '|' || VALOR2 || '|' || CUOTA || '|' || INDICADOR1 || INDICADOR2
                         from MSP where DESCRIPCION = 'LIBRE INVERSI' and VALOR = 500000 and CUOTA = 50000`),
    new RegExp(`^${year}\\d{8}\\|500000.0\\|500000.0\\|50000.0\\|N1$`));

  // The transferred loans of the range, printed to a PDF through the "Disco" destination.
  await menu(page, 'Préstamos', 'Informes', 'Préstamos Transferidos');
  const range = win(page, 'Préstamos Transferidos');
  for (const entry of ['?GLO:NRO_INI', '?GLO:NRO_FINAL']) {
    const i = range.locator(`input[data-control="${entry}"]`);
    await i.fill(number);
    await i.press('Tab');
  }
  await range.locator('button', { hasText: 'Aceptar' }).click();
  const device = win(page, 'Dispositivo de Salida');
  await device.waitFor();
  await device.locator('label.radio', { hasText: 'Disco' }).click();
  const file = device.locator('input[data-control="?QSF:TMPFILE"]');
  await file.fill('.\\transferidos.pdf');
  await file.press('Tab');
  await device.locator('button', { hasText: 'Aceptar' }).click();
  const preview = win(page, 'Vista Previa');
  await preview.waitFor();
  await shot(page, 'qxvrn-loans-preview.png');
  await preview.locator('button', { hasText: 'Imprimir' }).click();
  await preview.waitFor({ state: 'detached' });
  await idle(page);
  const pdf = path.join(dir, 'transferidos.pdf');
  assert.ok(existsSync(pdf), 'the listing was printed to its file');
  const text = execFileSync('pdftotext', ['-layout', pdf, '-'], { encoding: 'utf8' }).replace(/ +/g, ' ');
  assert.match(text, /Informe de Prestamos Transferidos/);
  assert.match(text, new RegExp(`${number} \\S+ .*03\\.06\\.24 50,000 500,000 Transferido`));
  assert.match(text, /Total Lineas Procesadas : 1/);
  await page.context().close();
});
