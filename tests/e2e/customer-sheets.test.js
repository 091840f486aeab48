// A customer's receipt in the real application: drawn by the page, saved through the system's
// save dialog, read back from disk and decoded as the PNG the page drew, with the same Pix code
// as the payment reminder for the same balance.

import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import path from "node:path";
import { inflateSync } from "node:zlib";
import { dialogLocale, dialogsOf } from "./dialogs.js";
import { useApp } from "./harness.js";
import { click, launchLoaded, textOf, waitForScreen, waitForToast } from "./page-actions.js";
import { sellingShop } from "../fixtures/selling-page.js";
import { accountingRecord } from "../fixtures/accountant-page.js";

const e2e = useApp();
const { typeInSaveDialog } = dialogsOf(e2e);
const ROOT = "quintara-comercial-v1";

/** The size and the pixel rows of a PNG file, its image data inflated. */
function decodePng(bytes) {
  assert.deepEqual([...bytes.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  const chunks = [];
  let header = null;
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString("latin1", at + 4, at + 8);
    const data = bytes.subarray(at + 8, at + 8 + length);
    if (type === "IHDR")
      header = { width: data.readUInt32BE(0), height: data.readUInt32BE(4), depth: data[8], color: data[9] };
    if (type === "IDAT") chunks.push(data);
    at += 12 + length;
  }
  return { ...header, pixels: inflateSync(Buffer.concat(chunks)) };
}

test("a fiado payment's receipt is saved as a PNG through the save dialog, with the reminder's Pix code", async () => {
  const { session } = await launchLoaded(e2e, { env: dialogLocale });
  await session.executeScript(
    "quintaraStorage.setItem(arguments[0], arguments[1]); quintaraStorage.setItem(arguments[0] + ':accounting:primary', arguments[2]);",
    [ROOT, JSON.stringify(sellingShop({ withPayment: true }).state), JSON.stringify(accountingRecord())],
  );
  await session.refresh();
  await waitForScreen(session, "VISÃO GERAL");
  const stored = await session.executeScript("return quintaraStorage.getItem(arguments[0]);", [ROOT]);
  await click(session, 'a.nav-item[href="#customers"]');
  await click(session, "[data-action='customer-ledger'][data-id='customer-1']");
  await click(session, "[data-action='payment-reminder']");
  const reminderCode = await textOf(session, "#pix-code");
  await click(session, "#editor [data-action='customer-ledger']");
  await click(session, "[data-action='payment-receipt']");
  const receiptCode = await textOf(session, ".customer-sheet .pix-code");
  assert.match(reminderCode, /^000201.*540518\.00/);
  assert.equal(receiptCode, reminderCode);

  // The size of the canvas the page hands over, to compare with the file.
  await session.executeScript(`
    const toBlob = HTMLCanvasElement.prototype.toBlob;
    HTMLCanvasElement.prototype.toBlob = function (...args) {
      globalThis.__drawnSize = { width: this.width, height: this.height };
      return toBlob.apply(this, args);
    };`);
  await click(session, "[data-action='sheet-image']");
  const file = path.join(e2e.tempFolder("quintara-image-"), "comprovante");
  await typeInSaveDialog(file, "Salvar imagem para o cliente");
  await waitForToast(session, "Imagem salva.");
  const drawn = await session.executeScript("return globalThis.__drawnSize;");
  const png = decodePng(readFileSync(`${file}.png`));
  assert.deepEqual({ width: png.width, height: png.height }, drawn);
  assert.equal(png.width, 900);
  assert.ok(png.height <= 1600);
  assert.deepEqual([png.depth, png.color], [8, 6]);
  assert.equal(png.pixels.length, png.height * (1 + png.width * 4));
  assert.equal(await session.executeScript("return quintaraStorage.getItem(arguments[0]);", [ROOT]), stored);
});
