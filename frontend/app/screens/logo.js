// Preparing a business logo from an image file: check type and size, decode, scale so the
// longer side is at most 256 pixels, encode as PNG in a data address. The logo editor runs
// one preparation per chosen file; a sequence number makes the latest choice win, so a slow
// preparation that finishes after another choice (or after "Remover logo") changes nothing.

import { html } from "../builders.js";
import { draw } from "../draw.js";

/** @typedef {import("../context.js").Rules} Rules */

export const LOGO_TYPES = Object.freeze(["image/png", "image/jpeg", "image/webp"]);
export const LOGO_MAX_BYTES = 5 * 1024 * 1024;
export const LOGO_MAX_SIDE = 256;

export const WRONG_FILE = "Escolha uma imagem PNG, JPG ou WebP de até 5 MB.";
export const UNREADABLE = "Não foi possível abrir esta imagem. Escolha outro arquivo.";
export const NO_DIMENSIONS = "Esta imagem não tem dimensões válidas.";
export const TOO_LARGE = "Não foi possível preparar esta logo. Escolha uma imagem menor.";
export const STILL_PREPARING = "Aguarde a imagem terminar de carregar.";

export const STATUS = Object.freeze({
  preparing: "Preparando logo…",
  ready: "Logo pronta. Clique em Salvar personalização para aplicar.",
  kept: "A logo anterior foi mantida.",
  removed: "A logo será removida ao salvar.",
});

/**
 * The logo's size: the longer side at most 256 pixels, never enlarged, each side at least 1.
 * @param {number} width
 * @param {number} height
 */
export function logoSize(width, height) {
  const factor = Math.min(1, LOGO_MAX_SIDE / Math.max(width, height));
  return {
    width: Math.max(1, Math.round(width * factor)),
    height: Math.max(1, Math.round(height * factor)),
  };
}

/**
 * The page's image facilities: decode a file through a temporary object address (released
 * whatever happens) and draw it scaled into a canvas encoded as PNG.
 */
export const browserImages = Object.freeze({
  /** @param {Blob} file */
  async decode(file) {
    const address = URL.createObjectURL(file);
    try {
      const image = new Image();
      image.src = address;
      await image.decode();
      return image;
    } finally {
      URL.revokeObjectURL(address);
    }
  },
  /** @param {HTMLImageElement} image */
  dimensions(image) {
    return { width: image.naturalWidth, height: image.naturalHeight };
  },
  /**
   * @param {HTMLImageElement} image
   * @param {{width: number, height: number}} size
   */
  encodePNG(image, size) {
    const canvas = document.createElement("canvas");
    canvas.width = size.width;
    canvas.height = size.height;
    const context = /** @type {CanvasRenderingContext2D} */ (canvas.getContext("2d"));
    context.imageSmoothingQuality = "high";
    context.drawImage(image, 0, 0, size.width, size.height);
    return canvas.toDataURL("image/png");
  },
});

/**
 * Turns a chosen file into a logo (a PNG data address), or fails with the sentence for the
 * user. `images` is the decoding and encoding facility (browserImages in the page).
 * @param {File} file
 * @param {Rules} rules
 * @param {typeof browserImages} [images]
 */
export async function prepareLogo(file, rules, images = browserImages) {
  if (!LOGO_TYPES.includes(file.type) || !(file.size <= LOGO_MAX_BYTES)) throw new Error(WRONG_FILE);
  let image;
  try {
    image = await images.decode(file);
  } catch {
    throw new Error(UNREADABLE);
  }
  const { width, height } = images.dimensions(image);
  if (!(width > 0 && height > 0)) throw new Error(NO_DIMENSIONS);
  let logo;
  try {
    logo = images.encodePNG(image, logoSize(width, height));
  } catch {
    throw new Error(TOO_LARGE);
  }
  if (!rules.validBusinessLogo(logo)) throw new Error(TOO_LARGE);
  return logo;
}

/**
 * The form's error line hides itself while empty, so clearing it is writing no text.
 * @param {Element} form
 * @param {string} message
 */
function setFormError(form, message) {
  const line = form.querySelector(".form-error");
  if (line) line.textContent = message;
}

/**
 * Binds the logo block of the business form. `chosen` is the stored `businessLogo`
 * (undefined when the field is absent); the editor keeps the chosen logo, the processing flag
 * and the sequence number while its form exists.
 * @param {{form: HTMLFormElement, rules: Rules, chosen: string | undefined, defaultLogo: string, images?: typeof browserImages}} editor
 * @returns {{readonly chosen: string|undefined, assertReady: () => void, choose: (file?: File) => Promise<void>, remove: () => void}}
 */
export function createLogoEditor({ form, rules, chosen, defaultLogo, images = browserImages }) {
  const preview = /** @type {HTMLElement} */ (form.querySelector("#business-logo-preview"));
  const fileInput = /** @type {HTMLInputElement} */ (form.querySelector("#business-logo-file"));
  const removeButton = /** @type {HTMLButtonElement} */ (form.querySelector("#business-logo-remove"));
  const status = /** @type {HTMLElement} */ (form.querySelector("#business-logo-status"));
  const submit = /** @type {HTMLButtonElement | null} */ (form.querySelector('[type="submit"]'));
  let logo = chosen;
  let processing = false;
  let sequence = 0;

  function drawPreview() {
    const shown = logo === undefined ? defaultLogo : logo;
    draw(
      preview,
      shown
        ? html`<img src="${shown}" alt="Prévia da logo do comércio">`
        : html`<span class="logo-empty">Sem logo</span>`,
    );
    removeButton.disabled = !shown;
  }

  /** @param {boolean} busy */
  function setBusy(busy) {
    processing = busy;
    if (submit) submit.disabled = busy;
  }

  /** @param {number} token */
  const latest = (token) => token === sequence && form.isConnected;

  /** @param {File | undefined} file */
  async function choose(file) {
    if (!file) return;
    const token = ++sequence;
    setBusy(true);
    status.textContent = STATUS.preparing;
    setFormError(form, "");
    try {
      const prepared = await prepareLogo(file, rules, images);
      if (!latest(token)) return;
      logo = prepared;
      drawPreview();
      status.textContent = STATUS.ready;
    } catch (failure) {
      if (!latest(token)) return;
      setFormError(form, /** @type {Error} */ (failure).message);
      status.textContent = STATUS.kept;
    } finally {
      if (latest(token)) {
        setBusy(false);
        fileInput.value = "";
      }
    }
  }

  function remove() {
    sequence += 1;
    setBusy(false);
    logo = "";
    fileInput.value = "";
    status.textContent = STATUS.removed;
    drawPreview();
  }

  /** @type {HTMLElement} */ (form.querySelector("#business-logo-choose")).addEventListener("click", () =>
    fileInput.click(),
  );
  fileInput.addEventListener("change", () => choose(fileInput.files?.[0]));
  removeButton.addEventListener("click", remove);
  drawPreview();

  return {
    get chosen() {
      return logo;
    },
    assertReady() {
      if (processing) throw new Error(STILL_PREPARING);
    },
    choose,
    remove,
  };
}
