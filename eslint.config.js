// The page's linter: the recommended rules, the browser's globals for the page and node's for
// tests, benchmarks and tools, and no markup assignment outside draw.js (everything the page
// draws goes through the escaping template and that one module). Nothing in the page watches the
// document to patch it after a redraw: a panel that joins an area is drawn with it (app/slots.js).
import js from "@eslint/js";
import globals from "globals";

const markupAssignment = "Draw markup with draw() from frontend/app/draw.js, built with html`…`.";
const observer = "Draw what joins an area with its redraw (frontend/app/slots.js) instead of patching it afterwards.";

export default [
  { ignores: ["build/**", "node_modules/**"] },
  js.configs.recommended,
  {
    languageOptions: { ecmaVersion: 2024, sourceType: "module", globals: { ...globals.browser } },
    rules: {
      "no-unused-vars": ["error", { argsIgnorePattern: "^_", caughtErrors: "none" }],
    },
  },
  {
    files: ["frontend/**/*.js"],
    ignores: ["frontend/app/draw.js"],
    rules: {
      "no-restricted-properties": [
        "error",
        { property: "innerHTML", message: markupAssignment },
        { property: "outerHTML", message: markupAssignment },
        { property: "insertAdjacentHTML", message: markupAssignment },
        { property: "MutationObserver", message: observer },
      ],
      "no-restricted-globals": ["error", { name: "MutationObserver", message: observer }],
    },
  },
  {
    files: ["tests/**/*.js", "bench/**/*.js", "tools/**/*.js", "tools/**/*.mjs", "eslint.config.js"],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
  {
    // Functions handed to the browser run among the page's own globals and helpers.
    files: ["tests/browser/**/*.js", "tests/e2e/**/*.js", "bench/**/*.js"],
    rules: { "no-undef": "off" },
  },
];
