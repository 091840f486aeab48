// The eight areas of the page, in navigation order. `screen` names the module in
// screens/index.js that draws the area.
export const areas = Object.freeze([
  { key: "dashboard", icon: "home", label: "Painel", screen: "dashboard" },
  { key: "products", icon: "tag", label: "Produtos", screen: "products" },
  { key: "sales", icon: "cart", label: "Vendas", screen: "sales" },
  { key: "customers", icon: "users", label: "Clientes", screen: "customers" },
  { key: "cash", icon: "wallet", label: "Caixa diário", screen: "cashView" },
  { key: "recipes", icon: "file", label: "Fichas", screen: "recipes" },
  { key: "materials", icon: "box", label: "Materiais", screen: "materials" },
  { key: "settings", icon: "settings", label: "Custos", screen: "settings" },
]);

/**
 * The area named by an address fragment ("#sales" or "sales"), or the dashboard.
 * @param {unknown} fragment
 */
export function areaFor(fragment) {
  const key = String(fragment ?? "").replace(/^#/, "");
  return areas.find((area) => area.key === key) ?? areas[0];
}
