#!/usr/bin/env node
// Bundles the page sources into the nine documents the host embeds.
// Script documents are classic scripts (IIFE) that publish their globals on globalThis,
// so they also load in Node with vm.runInThisContext.
//
// The later screens' document (app-later.js, loaded after the first draw) shares the modules it
// has in common with app.js instead of carrying copies: a copy would be a second instance, with
// its own markup type that the page's drawing refuses and its own module state. app.js publishes
// those modules' namespaces as globalThis.QuintaraShared, and app-later.js reads them there.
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

/** The document of the screens loaded after the first draw, and the one it shares modules with. */
const later = { name: "app-later.js", entry: "frontend/app/later/index.js", sharesWith: "app.js" };

const exists = (file) =>
  access(file).then(
    () => true,
    () => false,
  );

const scriptOptions = {
  bundle: true,
  format: /** @type {const} */ ("iife"),
  target: "es2022",
  charset: /** @type {const} */ ("utf8"),
  legalComments: /** @type {const} */ ("none"),
  // The web view parses every byte of a script before it runs any of it, and the first draw
  // waits on that: minified, the documents read at start-up cost about 8 ms less to parse.
  minify: true,
  write: false,
  logLevel: /** @type {const} */ ("error"),
  // Paths (the metafile's, the comments in the output) from the repository, wherever the build
  // is started from (CMake starts it in the build folder).
  absWorkingDir: root,
};

/** A module's name in QuintaraShared: its path from the repository's root. */
const sharedName = (file) => path.relative(root, file).split(path.sep).join("/");

async function bundleScript(entry) {
  const file = path.join(root, entry);
  if (!(await exists(file))) return "";
  const result = await build({ ...scriptOptions, entryPoints: [file] });
  return result.outputFiles[0].text;
}

/** The files a script document is built from. */
async function inputsOf(entry) {
  const result = await build({ ...scriptOptions, entryPoints: [path.join(root, entry)], metafile: true });
  return new Set(Object.keys(result.metafile.inputs).map((input) => path.resolve(root, input)));
}

/**
 * The later document, reading every module of `shared` (files of the main document) from
 * QuintaraShared; answers its text and the names of the modules it reads.
 */
async function bundleLater(entry, shared) {
  const read = new Set();
  const sharing = {
    name: "shared-modules",
    setup(builder) {
      builder.onResolve({ filter: /^\.\.?\// }, ({ path: specifier, resolveDir }) => {
        const file = path.resolve(resolveDir, specifier);
        if (!shared.has(file)) return undefined;
        read.add(sharedName(file));
        return { path: sharedName(file), namespace: "shared" };
      });
      builder.onLoad({ filter: /.*/, namespace: "shared" }, ({ path: name }) => ({
        contents: `module.exports = globalThis.QuintaraShared[${JSON.stringify(name)}];`,
        loader: "js",
      }));
    },
  };
  const result = await build({ ...scriptOptions, entryPoints: [path.join(root, entry)], plugins: [sharing] });
  const text = result.outputFiles[0].text;
  // A copy of the markup module would make markup the page's drawing refuses.
  if (text.includes("Markup is made by html")) throw new Error(`${entry} carries its own copy of the markup module`);
  return { text, read: [...read].sort() };
}

/** The main document, publishing the namespaces of the modules in `names` after it has run. */
async function bundleSharing(entry, names) {
  const imports = names.map((name, i) => `import * as m${i} from ${JSON.stringify(`./${name}`)};`);
  const table = names.map((name, i) => `${JSON.stringify(name)}: m${i}`).join(", ");
  const contents = [
    `import ${JSON.stringify(`./${entry}`)};`,
    ...imports,
    `globalThis.QuintaraShared = Object.freeze({ ${table} });`,
  ].join("\n");
  const result = await build({ ...scriptOptions, stdin: { contents, resolveDir: root, loader: "js" } });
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
  const mainEntry = new Map(scriptDocuments).get(later.sharesWith);
  // The page's own modules are shared; the rules' pure modules are carried as copies, since
  // publishing a module whole would bring into app.js every function of it that app.js leaves out.
  const pageModules = [...(await inputsOf(mainEntry))].filter((file) =>
    file.startsWith(path.join(root, "frontend", "app") + path.sep),
  );
  const { text: laterText, read } = await bundleLater(later.entry, new Set(pageModules));
  for (const [name, entry] of scriptDocuments) {
    outputs.push([name, name === later.sharesWith ? await bundleSharing(entry, read) : await bundleScript(entry)]);
  }
  outputs.push([later.name, laterText]);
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
