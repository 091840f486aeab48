// The globals the page reads that no page script assigns where the type checker can see it: the
// desktop bridge, published with Object.defineProperty by desktop-bridge/index.js, and the
// shell's invocation function, which the host injects before the page's first script runs
// (absent in a plain browser).

declare var QuintaraDesktop: ReturnType<typeof import("./desktop-bridge/desktop-bridge.js").createDesktopBridge>;

declare var quintaraShell:
  { invoke?: (command: string, args: Record<string, unknown>) => Promise<unknown> } | undefined;
