// Small factories of valid records for the rules' tests. Each takes the fields that
// matter to a test and fills the rest with plain valid values.

import { seed } from '../../frontend/domain/state.js';

export function makeMaterial(fields = {}) {
  return { id: 'material-1', name: 'Farinha', quantity: 1, unit: 'kg', total: 40, ...fields };
}

export function makeProduct(fields = {}) {
  return {
    id: 'product-1',
    name: 'Bolo',
    type: 'recipe',
    price: 0,
    cost: null,
    stock: 0,
    shelf: 0,
    recipe: [],
    additionalCosts: [],
    ...fields,
  };
}

export function makeItem(fields = {}) {
  return { productId: 'product-1', name: 'Bolo', quantity: 1, origin: 'stock', unitPrice: 10, unitCost: null, ...fields };
}

export function makeOrder(fields = {}) {
  const items = fields.items ?? [makeItem()];
  return {
    id: 'order-1',
    date: '2024-03-01',
    total: 10,
    rate: 0,
    goal: 0,
    quantity: items.reduce((sum, item) => sum + item.quantity, 0),
    items,
    paymentMethod: '',
    customerName: '',
    delivery: false,
    deliveryFee: 0,
    ...fields,
  };
}

export function makeManualSale(fields = {}) {
  return { id: 'order-m', date: '2024-03-01', total: 15, rate: 0, goal: 0, quantity: 0, items: [], manual: true, description: 'Conserto', ...fields };
}

export function makeCash(fields = {}) {
  return { id: 'cash-1', date: '2024-03-01', income: 10, outflow: 0, note: '', paymentMethod: 'pix', ...fields };
}

export function makeCustomer(fields = {}) {
  return { id: 'customer-1', name: 'Ana', phone: '', note: '', ...fields };
}

/** A valid state; `fields` replace whole top-level fields, `settings` is merged. */
export function makeState(fields = {}) {
  const base = seed();
  return { ...base, ...fields, settings: { ...base.settings, ...fields.settings } };
}

/** One material, one recipe product using it and one order of that product. */
export function makeShopState(fields = {}) {
  return makeState({
    materials: [makeMaterial()],
    products: [makeProduct({ price: 10, stock: 5, shelf: 2, recipe: [{ materialId: 'material-1', quantity: 250 }] })],
    sales: [makeOrder()],
    cash: [makeCash()],
    ...fields,
  });
}
