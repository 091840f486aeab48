// Valid business states of chosen sizes, for the benchmarks and the rules' property
// tests. Deterministic: the same sizes and seed give the same state.

import { validateJoinedState, validateState } from '../frontend/domain/state.js';

/**
 * A small seeded generator of floats in [0, 1) (mulberry32).
 * @param {number} seed
 */
export function seededRandom(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const UNIT_CODES = ['g', 'kg', 'ml', 'l', 'un', 'h'];
const BASE_OF = { g: 'g', kg: 'g', ml: 'ml', l: 'ml', un: 'un', h: 'h' };
const ORIGINS = ['stock', 'shelf'];
const METHODS = ['', 'cash', 'pix', 'card'];

/**
 * @typedef {object} Sizes
 * @property {number} materials
 * @property {number} products
 * @property {number} sales
 * @property {number} cash
 * @property {number} customers
 * @property {number} [materialTrash]
 * @property {number} [archivedProducts] archived products, all in `productTrash`
 * @property {number} [saleTrash]
 * @property {number} [cashTrash]
 * @property {number} [customerTrash] archived customers, all in `customerTrash`
 * @property {number} [creditShare] share of the sales sold on credit (0 to 1)
 * @property {number} [manualShare] share of the sales without products (0 to 1)
 * @property {number} [maxPayments] at most this many credit payments
 * @property {number} [days] the sales spread over this many days before 2024-12-31
 * @property {boolean} [history] a whole history, checked without the bound of a live list
 */

/**
 * @param {Sizes} sizes
 * @param {number} [seed]
 */
export function generateState(sizes, seed = 1) {
  const random = seededRandom(seed);
  const pick = (list) => list[Math.floor(random() * list.length)];
  const int = (low, high) => low + Math.floor(random() * (high - low + 1));
  const cents = (low, high) => int(low * 100, high * 100) / 100;
  const days = sizes.days ?? 365;
  const dayOf = (offset) => new Date(Date.UTC(2024, 11, 31 - offset)).toISOString().slice(0, 10);

  const materials = Array.from({ length: sizes.materials }, (_, i) => material(`material-${i}`, `Material ${i}`));
  function material(id, name) {
    if (random() < 0.1) return { id, name, quantity: null, unit: null, useUnit: pick(['g', 'ml', 'un', 'h']), total: null };
    const unit = pick(UNIT_CODES);
    return random() < 0.2
      ? { id, name, quantity: cents(0.5, 20), unit, useUnit: BASE_OF[unit], total: cents(1, 300) }
      : { id, name, quantity: cents(0.5, 20), unit, total: cents(1, 300) };
  }
  const costLines = (count) =>
    materials.length === 0
      ? []
      : Array.from({ length: count }, () => ({ materialId: pick(materials).id, quantity: random() < 0.05 ? null : cents(0.01, 500) }));

  const archivedProducts = Math.min(sizes.archivedProducts ?? 0, sizes.products);
  const products = Array.from({ length: sizes.products }, (_, i) => {
    const recipe = i % 2 === 0;
    const product = {
      id: `product-${i}`,
      name: `Produto ${i}`,
      type: recipe ? 'recipe' : 'direct',
      price: random() < 0.05 ? 0 : cents(1, 200),
      cost: recipe ? null : cents(0.5, 100),
      stock: int(0, 1000),
      shelf: int(0, 200),
      recipe: recipe ? costLines(int(1, 6)) : [],
      additionalCosts: recipe ? [] : costLines(int(0, 2)),
    };
    if (!recipe && random() < 0.5) {
      product.purchaseQuantity = int(1, 100);
      product.purchaseTotal = cents(1, 1000);
      product.cost = product.purchaseTotal / product.purchaseQuantity;
    }
    if (i < archivedProducts) product.archived = true;
    return product;
  });

  const customers = Array.from({ length: sizes.customers }, (_, i) => ({
    id: `customer-${i}`,
    name: `Cliente ${i}`,
    phone: random() < 0.5 ? `(11) 9${int(1000, 9999)}-${int(1000, 9999)}` : '',
    note: '',
    ...(i < (sizes.customerTrash ?? 0) ? { archived: true } : {}),
  }));

  const sale = (id, offset) => {
    const date = dayOf(offset);
    const base = { id, date, total: cents(2, 400), rate: cents(0, 30), goal: cents(0, 40) };
    if (random() < (sizes.manualShare ?? 0) || products.length === 0) {
      return { ...base, quantity: 0, items: [], manual: true, description: `Serviço ${id}`, paymentMethod: pick(METHODS), customerName: '', delivery: false, deliveryFee: 0 };
    }
    const items = Array.from({ length: int(1, 3) }, () => {
      const product = pick(products);
      return {
        productId: product.id,
        name: product.name,
        quantity: int(1, 5),
        origin: product.type === 'recipe' && random() < 0.5 ? 'production' : pick(ORIGINS),
        unitPrice: product.price,
        unitCost: random() < 0.1 ? null : cents(0.1, 100),
      };
    });
    const delivery = random() < 0.3;
    const extras =
      random() < 0.2
        ? { description: 'Embalagem; Vela', amount: 3.5, items: [{ description: 'Embalagem', amount: 2 }, { description: 'Vela', amount: 1.5 }] }
        : { description: '', amount: 0, items: [] };
    return {
      extras,
      ...base,
      quantity: items.reduce((sum, item) => sum + item.quantity, 0),
      items,
      paymentMethod: pick(METHODS),
      customerName: '',
      delivery,
      deliveryFee: delivery ? 4 : 0,
    };
  };
  const sales = Array.from({ length: sizes.sales }, (_, i) => sale(`order-${i}`, Math.floor(((sizes.sales - i) / sizes.sales) * days)));

  // Credit sales and their payments: an archived customer's debts are paid in full
  // (two payments), an active customer's in part (one payment of half).
  const creditPayments = [];
  const maxPayments = sizes.maxPayments ?? 10_000;
  let creditIndex = 0;
  for (const order of sales) {
    if (customers.length === 0 || order.manual || random() >= (sizes.creditShare ?? 0)) continue;
    const customer = customers[creditIndex % customers.length];
    const payments = customer.archived ? 2 : 1;
    if (creditPayments.length + payments > maxPayments) break;
    creditIndex += 1;
    Object.assign(order, { isCredit: true, customerId: customer.id, customerName: customer.name, paymentMethod: '' });
    const total = Math.round(order.total * 100);
    const first = Math.floor(total / 2);
    const amounts = payments === 2 ? [first, total - first] : [first];
    for (const centavos of amounts) {
      if (centavos === 0) continue;
      creditPayments.push({
        id: `receipt-${creditPayments.length}`,
        customerId: customer.id,
        date: order.date,
        amount: centavos / 100,
        method: pick(['cash', 'pix', 'card']),
        note: '',
        allocations: [{ saleId: order.id, amount: centavos / 100 }],
      });
    }
  }

  const cashEntry = (id) => ({
    id,
    date: dayOf(int(0, days - 1)),
    income: random() < 0.5 ? cents(1, 500) : 0,
    outflow: random() < 0.5 ? cents(1, 500) : 0.5,
    note: random() < 0.5 ? 'Fornecedor' : '',
    paymentMethod: pick(METHODS),
  });

  const state = {
    version: 1,
    settings: {
      business: 'Padaria Exemplo',
      fees: 4.5,
      goal: 25,
      revenue: 30_000,
      expenses: [
        { name: 'Aluguel', value: 2500 },
        { name: 'Energia', value: 600 },
      ],
      deliveryFee: 5,
    },
    materials,
    products,
    sales,
    cash: Array.from({ length: sizes.cash }, (_, i) => cashEntry(`cash-${i}`)),
    materialTrash: Array.from({ length: sizes.materialTrash ?? 0 }, (_, i) => material(`material-trash-${i}`, `Descartado ${i}`)),
    productTrash: products.filter((product) => product.archived).map((product) => product.id),
    recipeTrash: products.filter((product) => product.archived && product.type === 'recipe').map((product) => product.id),
    saleTrash: Array.from({ length: sizes.saleTrash ?? 0 }, (_, i) => sale(`order-trash-${i}`, int(0, days - 1))),
    cashTrash: Array.from({ length: sizes.cashTrash ?? 0 }, (_, i) => cashEntry(`cash-trash-${i}`)),
    customers,
    customerTrash: customers.filter((customer) => customer.archived).map((customer) => customer.id),
    creditPayments,
  };
  const manual = [...state.sales, ...state.saleTrash].some((entry) => entry.manual);
  state.version = manual ? 3 : customers.length > 0 || creditPayments.length > 0 ? 2 : 1;
  return (sizes.history ? validateJoinedState : validateState)(state);
}

/** About a year of a small business: 15 sales a day. */
export function typicalState(seed = 1) {
  return generateState(
    {
      materials: 40,
      products: 60,
      sales: 5500,
      cash: 100,
      customers: 50,
      materialTrash: 5,
      archivedProducts: 6,
      saleTrash: 20,
      cashTrash: 5,
      customerTrash: 5,
      creditShare: 0.1,
      manualShare: 0.02,
    },
    seed,
  );
}

/**
 * Every list at n records; the trash lists hold n - 1 or n - 2, leaving room for one more
 * delete, and two products (a recipe and a direct one) stay active.
 * @param {number} n
 */
export function stateOfSize(n, seed = 1) {
  return generateState(
    {
      materials: n,
      products: n,
      sales: n,
      cash: n,
      customers: n,
      materialTrash: n - 1,
      archivedProducts: n - 2,
      saleTrash: n - 1,
      cashTrash: n - 1,
      customerTrash: n - 1,
      creditShare: 0.5,
      manualShare: 0.02,
      maxPayments: n,
    },
    seed,
  );
}

/** The largest state the limits allow. */
export function maximalState(seed = 1) {
  return stateOfSize(10_000, seed);
}
