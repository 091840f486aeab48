// Failures reach the user as their one sentence. The native bridge rejects with bare texts,
// the rules and the store with Error objects; both are shown as they are.
/** @param {any} failure whatever was thrown or rejected */
export function messageOf(failure) {
  if (typeof failure === "string") return failure;
  return String(failure?.message ?? failure ?? "");
}

/**
 * What the user can do about a failure, when the failure says: "reload" (another window changed
 * the data; loading it again resolves the conflict), or "".
 * @param {any} failure whatever was thrown or rejected
 */
export function remedyOf(failure) {
  return failure !== null && typeof failure === "object" && failure.remedy === "reload" ? "reload" : "";
}
