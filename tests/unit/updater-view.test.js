// What the updater's menu, card and dialog show for a state, and that stored or offered text
// stays text in their markup.
import { test } from "node:test";
import assert from "node:assert/strict";
import { updateCardContent } from "../../frontend/desktop-updater/card.js";
import { updateDialogContent } from "../../frontend/desktop-updater/dialog.js";
import { accountMenuContent } from "../../frontend/desktop-updater/menu.js";
import { dialogTexts } from "../../frontend/desktop-updater/texts.js";
import { badgeText, dialogFate, dialogMessage, versionLine } from "../../frontend/desktop-updater/view.js";

/** @param {Partial<import("../../frontend/desktop-updater/controller.js").UpdateState>} [state] */
function makeState(state = {}) {
  return {
    phase: "idle",
    working: false,
    message: "",
    version: null,
    notes: "",
    downloaded: 0,
    total: null,
    percent: null,
    ...state,
  };
}

/** @param {Partial<import("../../frontend/desktop-updater/view.js").UpdaterView>} [view] */
function makeView(view = {}) {
  return { state: makeState(), installed: "0.1.7", versionKnown: true, blocked: false, cardNotice: "", ...view };
}

test("the badge shows the version, an ellipsis while asking and a dash when the host cannot tell", () => {
  const cases = [
    [{ installed: "0.1.7", versionKnown: true }, "v0.1.7"],
    [{ installed: dialogTexts.loading, versionKnown: false }, "…"],
    [{ installed: dialogTexts.unavailable, versionKnown: false }, "—"],
  ];
  for (const [view, expected] of cases) assert.equal(badgeText(makeView(view)), expected);
});

test("the dialog names the new version once there is one", () => {
  assert.equal(versionLine(makeView()), "Versão instalada: 0.1.7");
  assert.equal(
    versionLine(makeView({ state: makeState({ version: "0.1.8" }) })),
    "Versão instalada: 0.1.7 · Nova versão: 0.1.8",
  );
});

test("while downloading the message ends with the amount received", () => {
  const downloading = { phase: "downloading", message: "Baixando e verificando o pacote assinado…" };
  const cases = [
    [{ ...downloading, downloaded: 524288 }, "Baixando e verificando o pacote assinado… 512 KB recebidos"],
    [
      { ...downloading, percent: 42, downloaded: 420000, total: 1000000 },
      "Baixando e verificando o pacote assinado… 42%",
    ],
    [{ phase: "downloading", downloaded: 2048 }, "Baixando… 2 KB recebidos"],
    [{ phase: "ready", percent: 100, message: "Pronto." }, "Pronto."],
  ];
  for (const [state, expected] of cases) assert.equal(dialogMessage(makeState(state)), expected);
});

test("each phase opens, keeps or closes the dialog", () => {
  const cases = [
    ["idle", true, "leave"],
    ["checking", true, "leave"],
    ["available", false, "show"],
    ["backup", true, "show"],
    ["downloading", true, "show"],
    ["ready", true, "show"],
    ["installing", true, "show"],
    ["installed", true, "show"],
    ["error", true, "show"],
    ["error", false, "leave"],
    ["cancelled", true, "close"],
    ["current", true, "close"],
    ["disabled", true, "close"],
  ];
  for (const [phase, open, expected] of cases) assert.equal(dialogFate(phase, open), expected, `${phase} ${open}`);
});

test("offered notes, versions and messages are drawn as text", () => {
  const hostile = '<img src=x onerror="alert(1)">';
  const view = makeView({
    installed: hostile,
    state: makeState({ phase: "available", version: hostile, notes: hostile, message: hostile }),
  });
  for (const markup of [updateDialogContent(view), updateCardContent(view), accountMenuContent(view)]) {
    const text = String(markup);
    assert.ok(!text.includes("<img"), text);
    assert.ok(text.includes("&lt;img src=x onerror=&quot;alert(1)&quot;&gt;"), text);
  }
});

test("the buttons follow the phase: hidden, disabled, named for the next step", () => {
  const dialog = (state) => String(updateDialogContent(makeView({ state: makeState(state) })));
  assert.match(
    dialog({ phase: "available" }),
    /id="desktop-update-now" class="button primary" data-updater="now">Atualizar agora</,
  );
  assert.match(dialog({ phase: "ready" }), /data-updater="now">Instalar atualização</);
  assert.match(dialog({ phase: "backup", working: true }), /data-updater="now" hidden disabled>/);
  assert.match(dialog({ phase: "installing", working: true }), /data-updater="later" disabled>/);
  assert.match(dialog({ phase: "downloading" }), /<progress id="desktop-update-progress" max="100"><\/progress>/);
  assert.match(dialog({ phase: "downloading", percent: 42 }), /max="100" value="42"><\/progress>/);
  assert.match(dialog({ phase: "ready", percent: 100 }), /max="100" hidden><\/progress>/);
  const card = (view) => String(updateCardContent(makeView(view)));
  assert.match(card({ blocked: true }), /data-updater="check" disabled>/);
  assert.match(card({ cardNotice: dialogTexts.cannotOpen }), new RegExp(dialogTexts.cannotOpen));
});
