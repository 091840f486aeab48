// Failures reach the user as their one sentence. The native bridge rejects with bare texts,
// the rules and the store with Error objects; both are shown as they are.
export function messageOf(failure) {
  if (typeof failure === "string") return failure;
  return String(failure?.message ?? failure ?? "");
}
