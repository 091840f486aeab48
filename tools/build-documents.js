#!/usr/bin/env node
// Bundles the page sources into the eight documents the host embeds.
// Script documents are classic scripts (IIFE) that publish their globals on globalThis,
// so they also load in Node with vm.runInThisContext.
import { build } from "esbuild";
import { mkdir, readFile, writeFile, access } from "node:fs/promises";
import path from "node:path";
import { fileURLToPath } from "node:url";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const outDir = path.resolve(process.argv[2] ?? path.join(root, "build", "documents"));

/** Script documents: output name -> entry module (absent entries give an empty document). */
export const scriptDocuments = [
  ["desktop-bridge.js", "frontend/desktop-bridge/index.js"],
  ["domain-and-store.js", "frontend/domain-and-store.js"],
  ["profile.js", "frontend/profile.js"],
  ["app.js", "frontend/app/index.js"],
  ["sidebar.js", "frontend/sidebar/index.js"],
  ["desktop-updater.js", "frontend/desktop-updater/index.js"],
];

const exists = (file) =>
  access(file).then(
    () => true,
    () => false,
  );

async function bundleScript(entry) {
  const file = path.join(root, entry);
  if (!(await exists(file))) return "";
  const result = await build({
    entryPoints: [file],
    bundle: true,
    format: "iife",
    target: "es2022",
    charset: "utf8",
    legalComments: "none",
    write: false,
    logLevel: "error",
  });
  return result.outputFiles[0].text;
}

async function bundleStyle(entry) {
  const file = path.join(root, entry);
  if (!(await exists(file))) return "";
  const result = await build({
    entryPoints: [file],
    bundle: true,
    charset: "utf8",
    write: false,
    logLevel: "error",
  });
  return result.outputFiles[0].text;
}

// index.html carries markers `/*@inline styles/NAME.css*/` inside its nonce-carrying style
// elements; each is replaced by that style sheet so the page's styles pass the policy.
async function buildPage() {
  const html = await readFile(path.join(root, "frontend", "index.html"), "utf8");
  const markers = [...html.matchAll(/\/\*@inline ([\w./-]+\.css)\*\//g)];
  let out = html;
  for (const [marker, name] of markers) {
    const css = await readFile(path.join(root, "frontend", name), "utf8").catch(() => "");
    if (css.includes("</style")) throw new Error(`${name} cannot contain a closing style tag`);
    out = out.replace(marker, () => css.trim());
  }
  return out;
}

async function main() {
  await mkdir(outDir, { recursive: true });
  const outputs = [["index.html", await buildPage()]];
  for (const [name, entry] of scriptDocuments) outputs.push([name, await bundleScript(entry)]);
  outputs.push(["desktop-updater.css", await bundleStyle("frontend/desktop-updater/desktop-updater.css")]);
  for (const [name, text] of outputs) {
    const file = path.join(outDir, name);
    // Leave unchanged files alone so the embedding step does not rebuild the host needlessly.
    const old = await readFile(file, "utf8").catch(() => null);
    if (old !== text) await writeFile(file, text);
  }
}

main().catch((error) => {
  console.error(error.message ?? error);
  process.exit(1);
});
