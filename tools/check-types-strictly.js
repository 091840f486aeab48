#!/usr/bin/env node
// The page's type check with implicit `any` refused, for the folders that are already clean of
// it. The rest of the page is not held to that yet, so the program reads every file the named
// ones import but reports only what lies inside them.
// Usage: check-types-strictly.js <folder or file>…
import ts from "typescript";
import path from "node:path";
import { fileURLToPath } from "node:url";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const places = process.argv.slice(2).map((place) => path.resolve(root, place));
const inFolders = (/** @type {string} */ file) =>
  places.some((place) => path.resolve(file) === place || path.resolve(file).startsWith(place + path.sep));

const { config } = ts.readConfigFile(path.join(root, "jsconfig.json"), ts.sys.readFile);
const parsed = ts.parseJsonConfigFileContent(config, ts.sys, root, { noImplicitAny: true });
// The declarations of the page's globals (frontend/*.d.ts) hold for every file, wherever it lies.
const declarations = (/** @type {string} */ file) => file.endsWith(".d.ts");
const program = ts.createProgram({
  rootNames: parsed.fileNames.filter((file) => inFolders(file) || declarations(file)),
  options: parsed.options,
});
const diagnostics = program
  .getSourceFiles()
  .filter((file) => inFolders(file.fileName))
  .flatMap((file) => [...program.getSyntacticDiagnostics(file), ...program.getSemanticDiagnostics(file)]);

if (diagnostics.length > 0) {
  const host = {
    getCanonicalFileName: (/** @type {string} */ f) => f,
    getCurrentDirectory: () => root,
    getNewLine: () => "\n",
  };
  process.stderr.write(ts.formatDiagnostics(diagnostics, host));
  // Not process.exit: a long report written to a pipe would be cut off before it is all out.
  process.exitCode = 1;
}
