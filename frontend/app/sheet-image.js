// The image of a receipt or a price list, drawn by the page on a canvas with the page's own font,
// to be sent by message. What it says is listed first as plain blocks (`receiptBlocks`,
// `priceListBlocks`); the drawing only lays them out. Messaging apps shrink or refuse large
// pictures, so the longer side stays within MAX_SIDE: a list too long for that keeps its first
// rows and says how many more the printed list has.

import qrcode from "qrcode-generator";
import { isolated } from "../domain/names.js";
import { receiptHeading, receiptRows, reais, units } from "../domain/receipts.js";

export const WIDTH = 900;
export const MAX_SIDE = 1600;
const PADDING = 48;
const QR_QUIET = 4;
const QR_SIZE = 240;
const LOGO_SIDE = 96;
const INK = "#173e39";
const MUTED = "#627a72";
const RULE = "#d8ddd2";
// The page's font has no emoji; the canvas is pointed at the system's colour emoji fonts by name.
const EMOJI_FONTS = '"Segoe UI Emoji", "Apple Color Emoji", "Noto Color Emoji"';

/**
 * One piece of a sheet: a logo (`src`), a line of text (`text`), a row (`label`, `value`), a rule
 * or a QR code (`text`). `droppable` pieces may be left out of an image too long for MAX_SIDE.
 * @typedef {{type: 'logo' | 'title' | 'subtitle' | 'line' | 'group' | 'note' | 'code' | 'row' | 'rule' | 'qr',
 *   src?: string, text?: string, label?: string, value?: string, strong?: boolean, droppable?: boolean}} Block
 */

/**
 * A block with the room it takes: its height and, for text, its lines and their height.
 * @typedef {{block: Block, height: number, lines: string[], lineHeight?: number}} Measured
 */

/**
 * The blocks of a receipt's image, top to bottom.
 * @param {import("../domain/receipts.js").Receipt} receipt
 * @param {string} [defaultLogo]
 */
export function receiptBlocks(receipt, defaultLogo = "") {
  /** @type {Block[]} */
  const blocks = [];
  const logo = receipt.logo || defaultLogo;
  if (logo) blocks.push({ type: "logo", src: logo });
  const [first, ...rest] = receiptHeading(receipt);
  blocks.push({ type: "title", text: first });
  for (const text of rest) blocks.push({ type: "subtitle", text });
  blocks.push({ type: "rule" });
  for (const row of receiptRows(receipt)) {
    if (row.kind === "total") blocks.push({ type: "rule" });
    blocks.push({
      type: "row",
      label: row.label,
      value: row.value,
      strong: row.kind === "total",
      droppable: row.kind === "item",
    });
  }
  if (receipt.pixCode) {
    blocks.push({ type: "rule" }, { type: "line", text: "Pix copia e cola do saldo:" });
    blocks.push({ type: "qr", text: receipt.pixCode }, { type: "code", text: receipt.pixCode });
  }
  blocks.push({ type: "rule" }, { type: "note", text: receipt.note });
  return blocks;
}

/**
 * The blocks of a price list's image.
 * @param {import("../domain/receipts.js").PriceList} list
 * @param {string} [defaultLogo]
 */
export function priceListBlocks(list, defaultLogo = "") {
  /** @type {Block[]} */
  const blocks = [];
  const logo = list.logo || defaultLogo;
  if (logo) blocks.push({ type: "logo", src: logo });
  blocks.push({ type: "title", text: list.business ? isolated(list.business) : "Tabela de preços" });
  if (list.business) blocks.push({ type: "subtitle", text: "Tabela de preços" });
  if (list.note) blocks.push({ type: "line", text: isolated(list.note) });
  blocks.push({ type: "rule" });
  for (const group of list.groups) {
    if (group.title) blocks.push({ type: "group", text: group.title, droppable: true });
    for (const item of group.items) {
      blocks.push({ type: "row", label: isolated(item.name), value: reais(item.price), droppable: true });
    }
  }
  return blocks;
}

// ------------------------------------------------------------------------ layout

const FONTS = {
  title: { size: 34, weight: 700, gap: 6 },
  subtitle: { size: 22, weight: 400, gap: 4 },
  line: { size: 22, weight: 400, gap: 8 },
  group: { size: 24, weight: 700, gap: 12 },
  note: { size: 19, weight: 400, gap: 6 },
  code: { size: 16, weight: 400, gap: 6 },
  row: { size: 23, weight: 400, gap: 8 },
};

// Built on first use: the engine loads its text-breaking data for it, which the first screen
// does not need.
/** @type {Intl.Segmenter | null | undefined} */
let segmenter;
const OPENERS = new Set(["\u2066", "\u2067", "\u2068"]);
const CLOSER = "\u2069";

/** @param {string} text */
function graphemes(text) {
  segmenter ??= typeof Intl.Segmenter === "function" ? new Intl.Segmenter("pt-BR", { granularity: "grapheme" }) : null;
  return segmenter ? Array.from(segmenter.segment(text), (part) => part.segment) : Array.from(text);
}

/**
 * How many isolates `text` leaves open after `open` were open before it.
 * @param {string} text
 * @param {number} open
 */
function openAfter(text, open) {
  let depth = open;
  for (const char of text) {
    if (OPENERS.has(char)) depth += 1;
    else if (char === CLOSER && depth > 0) depth -= 1;
  }
  return depth;
}

/**
 * `text` cut into lines no wider than `width`, between words where it can and inside a word too
 * long for a line. An isolated name cut across lines is closed at the end of each line and opened
 * again on the next, so every line stays isolated on its own.
 * @param {(text: string) => number} measure
 * @param {string} text
 * @param {number} width
 */
export function wrap(measure, text, width) {
  /** @type {string[]} */
  const lines = [];
  let line = "";
  const push = () => {
    if (line !== "") lines.push(line);
    line = "";
  };
  for (const word of text.split(/(?<= )/)) {
    if (measure(line + word) <= width) {
      line += word;
      continue;
    }
    push();
    if (measure(word) <= width) {
      line = word;
      continue;
    }
    for (const piece of graphemes(word)) {
      if (line !== "" && measure(line + piece) > width) push();
      line += piece;
    }
  }
  push();
  let open = 0;
  return lines.map((raw) => {
    const start = open;
    open = openAfter(raw, start);
    return "\u2068".repeat(start) + raw.trimEnd() + CLOSER.repeat(open);
  });
}

/** @param {string} family @param {{size: number, weight: number}} font @param {string} [type] */
function fontOf(family, font, type = "") {
  return type === "code"
    ? `${font.size}px ui-monospace, monospace`
    : `${font.weight} ${font.size}px ${family}, ${EMOJI_FONTS}`;
}

/**
 * Where every piece of the blocks goes, and how tall the whole is, for a page of `WIDTH`.
 * @param {CanvasRenderingContext2D} pen
 * @param {Block[]} blocks
 * @param {string} family
 * @param {Map<string, HTMLImageElement>} images
 * @returns {Measured[]}
 */
function measureBlocks(pen, blocks, family, images) {
  const inner = WIDTH - 2 * PADDING;
  const measure = (/** @type {string} */ font) => (/** @type {string} */ text) => {
    pen.font = font;
    return pen.measureText(text).width;
  };
  return blocks.map((block) => {
    if (block.type === "rule") return { block, height: 24, lines: [] };
    if (block.type === "logo") {
      const image = images.get(block.src ?? "");
      return { block, height: image ? LOGO_SIDE + 16 : 0, lines: [] };
    }
    if (block.type === "qr") return { block, height: QR_SIZE + 16, lines: [] };
    const font = FONTS[block.type];
    const lineHeight = Math.round(font.size * 1.35);
    if (block.type === "row") {
      const valueFont = fontOf(family, { ...font, weight: 700 });
      const valueWidth = measure(valueFont)(block.value ?? "");
      const labelWidth = Math.max(inner / 3, inner - valueWidth - 24);
      const lines = wrap(measure(fontOf(family, font)), block.label ?? "", labelWidth);
      return { block, height: lines.length * lineHeight + font.gap, lines, lineHeight };
    }
    const lines = wrap(measure(fontOf(family, font, block.type)), block.text ?? "", inner);
    return { block, height: lines.length * lineHeight + font.gap, lines, lineHeight };
  });
}

/**
 * The measured blocks that fit within MAX_SIDE: every fixed block, and the droppable ones in
 * order while they fit, then `moreLine` where the first was left out. `left` counts the rows cut.
 * @param {Measured[]} measured
 * @param {Measured} moreLine
 */
function fitted(measured, moreLine) {
  /** @param {Measured[]} entries */
  const sum = (entries) => entries.reduce((total, entry) => total + entry.height, 0);
  const room = MAX_SIDE - 2 * PADDING - sum(measured.filter((entry) => !entry.block.droppable));
  if (sum(measured.filter((entry) => entry.block.droppable)) <= room) return { kept: measured, left: 0 };
  const kept = [];
  let used = 0;
  let cut = false;
  let left = 0;
  for (const entry of measured) {
    if (!entry.block.droppable) {
      kept.push(entry);
    } else if (!cut && used + entry.height <= room - moreLine.height) {
      used += entry.height;
      kept.push(entry);
    } else {
      if (!cut && kept.at(-1)?.block.type === "group") kept.pop();
      if (!cut) kept.push(moreLine);
      cut = true;
      if (entry.block.type === "row") left += 1;
    }
  }
  return { kept, left };
}

/**
 * The line that counts the rows an image had no room for.
 * @param {number} left
 * @param {'receipt' | 'price-list'} kind
 */
export function moreRowsText(left, kind) {
  const what = kind === "price-list" ? (left === 1 ? "produto" : "produtos") : left === 1 ? "item" : "itens";
  const where = kind === "price-list" ? "na tabela impressa ou no texto" : "no comprovante impresso ou no texto";
  return `… e mais ${units(left)} ${what} ${where}.`;
}

/** @param {Document} document @param {string} src */
async function loadImage(document, src) {
  const image = document.createElement("img");
  image.src = src;
  try {
    await image.decode();
    return image.naturalWidth > 0 ? image : null;
  } catch {
    // A logo that no longer decodes leaves the image without it rather than without the receipt.
    return null;
  }
}

/** @param {CanvasRenderingContext2D} pen @param {string} text @param {number} top @param {number} side */
function drawQr(pen, text, top, side) {
  const code = qrcode(0, "M");
  code.addData(text, "Byte");
  code.make();
  const count = code.getModuleCount();
  const module = Math.floor(side / (count + 2 * QR_QUIET));
  const size = module * (count + 2 * QR_QUIET);
  const left = Math.round((WIDTH - size) / 2);
  pen.fillStyle = "#fff";
  pen.fillRect(left, top, size, size);
  pen.fillStyle = "#000";
  for (let row = 0; row < count; row += 1) {
    for (let column = 0; column < count; column += 1) {
      if (code.isDark(row, column)) {
        pen.fillRect(left + (column + QR_QUIET) * module, top + (row + QR_QUIET) * module, module, module);
      }
    }
  }
}

/**
 * Draws the blocks on a new canvas of `WIDTH` and at most MAX_SIDE tall.
 * @param {Document} document
 * @param {Block[]} blocks
 * @param {'receipt' | 'price-list'} kind
 * @returns {Promise<HTMLCanvasElement>}
 */
export async function drawSheet(document, blocks, kind) {
  await document.fonts?.ready;
  const family = document.defaultView?.getComputedStyle(document.body).fontFamily || "sans-serif";
  const images = new Map();
  for (const block of blocks) {
    if (block.type === "logo") {
      const image = await loadImage(document, block.src ?? "");
      if (image) images.set(block.src, image);
    }
  }
  const canvas = document.createElement("canvas");
  const pen = /** @type {CanvasRenderingContext2D} */ (canvas.getContext("2d"));
  const measured = measureBlocks(pen, blocks, family, images);
  const droppable = measured.filter((entry) => entry.block.droppable).length;
  const sample = measureBlocks(pen, [{ type: "note", text: moreRowsText(droppable, kind) }], family, images)[0];
  const { kept, left } = fitted(measured, sample);
  if (left > 0) {
    Object.assign(sample, measureBlocks(pen, [{ type: "note", text: moreRowsText(left, kind) }], family, images)[0]);
  }
  const height = Math.min(MAX_SIDE, Math.ceil(kept.reduce((sum, entry) => sum + entry.height, 2 * PADDING)));
  canvas.width = WIDTH;
  canvas.height = height;
  pen.fillStyle = "#fff";
  pen.fillRect(0, 0, WIDTH, height);
  pen.direction = "ltr";
  pen.textBaseline = "top";
  let top = PADDING;
  for (const entry of kept) {
    paint(pen, entry, top, family, images);
    top += entry.height;
  }
  return canvas;
}

/**
 * @param {CanvasRenderingContext2D} pen
 * @param {Measured} entry
 * @param {number} top
 * @param {string} family
 * @param {Map<string | undefined, HTMLImageElement>} images
 */
function paint(pen, entry, top, family, images) {
  const { block } = entry;
  if (block.type === "rule") {
    pen.fillStyle = RULE;
    pen.fillRect(PADDING, top + 11, WIDTH - 2 * PADDING, 2);
    return;
  }
  if (block.type === "logo") {
    const image = images.get(block.src);
    if (!image) return;
    const scale = LOGO_SIDE / Math.max(image.naturalWidth, image.naturalHeight);
    pen.drawImage(image, PADDING, top, image.naturalWidth * scale, image.naturalHeight * scale);
    return;
  }
  if (block.type === "qr") {
    drawQr(pen, /** @type {string} */ (block.text), top, QR_SIZE);
    return;
  }
  const font = FONTS[block.type];
  pen.font = fontOf(family, font, block.type);
  pen.fillStyle = block.type === "note" || block.type === "subtitle" ? MUTED : INK;
  entry.lines.forEach((line, index) => {
    pen.textAlign = "left";
    if (block.type === "row" && block.strong) pen.font = fontOf(family, { ...font, weight: 700 });
    pen.fillText(line, PADDING, top + index * /** @type {number} */ (entry.lineHeight));
  });
  if (block.type === "row") {
    pen.font = fontOf(family, { ...font, weight: 700 });
    pen.textAlign = "right";
    pen.fillText(/** @type {string} */ (block.value), WIDTH - PADDING, top);
    pen.textAlign = "left";
  }
}

/**
 * The canvas as PNG bytes in base64, the form the host's save command takes.
 * @param {HTMLCanvasElement} canvas
 * @returns {Promise<string>}
 */
export async function pngBase64(canvas) {
  const blob = await new Promise((resolve, reject) =>
    canvas.toBlob((made) => (made ? resolve(made) : reject(new Error(NOT_DRAWN))), "image/png"),
  );
  const bytes = new Uint8Array(await blob.arrayBuffer());
  let binary = "";
  for (let at = 0; at < bytes.length; at += 0x8000) binary += String.fromCharCode(...bytes.subarray(at, at + 0x8000));
  return btoa(binary);
}

export const NOT_DRAWN = "Não foi possível desenhar a imagem. Tente de novo.";
