// The accounting link as an accountant runs it: the hub and the consolidation, the accounting menu
// with its period range, the generation, the voucher through the device window to its preview, and
// the export; the interface file it leaves in salidas/ is read back.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { tempDir, demoDatabase, startServer, launch, newPage, signIn, menu, win, shot, idle, choose, noMessage } from './support.mjs';

let dir, demo, server, browser;

before(async () => {
  dir = tempDir();
  demo = demoDatabase(dir, 300);
  server = await startServer(dir, demo.db);
  browser = await launch();
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.stop();
});

test('the accounting link from the hub: generation, voucher preview and export', async () => {
  const page = await newPage(browser);
  await signIn(page, server.url, demo.user, demo.password);
  await menu(page, 'Vivvorn', 'Enlaces Especiales');
  const hub = win(page, 'Enlaces Especiales');
  await hub.waitFor();
  const type = hub.locator('input[data-control="?GLO:TIPO_NOM"]');
  await type.fill('01');
  await type.press('Tab');
  await choose(page, 'Nóminas', '01', '01');
  await hub.locator('button[data-control="?CallLookCPR"]').click();
  await choose(page, 'Periodos de Nómina', '01', '01', '2024', '06', '02');
  await hub.locator('button', { hasText: 'Consolidacion' }).click();
  const consol = win(page, 'Consolidacion de Novedades');
  await consol.locator('input[data-control="?LOC:BRRFIL" i]').check();
  await consol.locator('button', { hasText: 'Aceptar' }).click();
  await consol.waitFor({ state: 'detached', timeout: 60000 });
  await noMessage(page);

  await hub.locator('button', { hasText: 'Enlace Contable' }).click();
  const mnu = win(page, 'Procesos de Contabilización');
  await mnu.waitFor();
  // A fresh ENN: only the generation is offered.
  await mnu.locator('button', { hasText: 'Generación' }).waitFor();
  assert.equal(await mnu.locator('button:visible', { hasText: 'Exportación' }).count(), 0);
  await mnu.locator('button[data-control="?CallLookup"]').click();
  await choose(page, 'Periodos de Nómina', '01', '01', '2024', '06', '02');
  await page.waitForFunction(() => document.querySelector('input[data-control="?GLO:PRD_H"]').value.trim() === '02');

  await mnu.locator('button', { hasText: 'Generación' }).click();
  const gen = win(page, 'Generación Contable');
  await gen.waitFor();
  assert.equal(Number((await gen.locator('input[data-control="?GLO:FCTPRS" i]').inputValue()).trim()), 52.5, 'ENL:FACTOR');
  await shot(page, 'qxvrn-accounting-generation.png');
  await gen.locator('button', { hasText: 'Aceptar' }).click();
  await gen.waitFor({ state: 'detached', timeout: 60000 });
  await noMessage(page);

  await mnu.locator('button', { hasText: 'Informe x Comprobante' }).click();
  const cmp = win(page, 'Comprobante Contable');
  await cmp.locator('input[data-control="?GLO:NROCMP" i]').fill('11905');
  await cmp.locator('button', { hasText: 'Aceptar' }).click();
  const dev = win(page, 'Dispositivo de Salida');
  await dev.waitFor();
  await dev.locator('label', { hasText: 'Impresora' }).locator('input').check();
  await dev.locator('button', { hasText: 'Aceptar' }).click();
  const preview = win(page, 'Vista Previa');
  await preview.waitFor({ timeout: 60000 });
  await page.waitForFunction(() => { const i = document.querySelector('img.page'); return i && i.complete && i.naturalWidth > 0; });
  await shot(page, 'qxvrn-accounting-voucher.png');
  await preview.locator('button', { hasText: 'Salir' }).click();
  await preview.waitFor({ state: 'detached' });
  await cmp.waitFor({ state: 'detached' });

  await mnu.locator('button', { hasText: 'Exportación' }).click();
  const exp = win(page, 'Exportación Contable');
  await exp.waitFor();
  assert.equal((await exp.locator('input[data-control="?ENL:ARH_CONT" i]').inputValue()).trim(), '.\\salidas\\CONTABLE.TXT');
  await exp.locator('input[data-control="?LOC:BRRFIL" i]').check();
  await exp.locator('button', { hasText: 'Aceptar' }).click();
  await exp.waitFor({ state: 'detached', timeout: 60000 });
  await noMessage(page);
  await mnu.locator('button', { hasText: 'Salir' }).click();
  await mnu.waitFor({ state: 'detached' });
  await hub.locator('button', { hasText: 'Salir' }).click();
  await hub.waitFor({ state: 'detached' });
  await idle(page);
  await page.context().close();

  // Lines of 133 characters ended by CR LF, voucher 11905 of payroll "2"; the entries balance, so
  // the signed amounts of the file add up to nothing.
  const text = readFileSync(path.join(dir, 'salidas', 'CONTABLE.TXT'), 'latin1');
  assert.ok(text.endsWith('\r\n'));
  const lines = text.slice(0, -2).split('\r\n');
  assert.ok(lines.length > 10, String(lines.length));
  let cents = 0n;
  for (const l of lines) {
    assert.equal(l.length, 133, JSON.stringify(l));
    assert.match(l, /^N2PNOM3201190500\d{6}/);
    assert.equal(l.slice(127), l.slice(16, 22), 'the period date twice');
    const amount = BigInt(l.slice(65, 79));
    cents += l[79] === 'N' ? -amount : amount;
  }
  assert.equal(cents, 0n);
});
