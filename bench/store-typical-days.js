// The day-to-day records of a typical small business (a doceria selling about 15
// orders a day of two products each, a few cash movements, some sales on credit paid
// a week later), generated day by day and deterministically, for the store's
// benchmarks. Plain data only, so it runs in Node and, bundled, in the browser.

import { seededRandom } from './state-generator.js';

const MATERIALS = [
  ['Farinha de trigo', 5, 'kg', 27.9],
  ['Açúcar refinado', 5, 'kg', 24.5],
  ['Manteiga sem sal', 1, 'kg', 52],
  ['Ovos caipiras', 30, 'un', 28],
  ['Chocolate meio amargo', 1, 'kg', 61.9],
  ['Leite condensado', 395, 'g', 7.49],
  ['Creme de leite', 200, 'g', 4.29],
  ['Coco ralado', 1, 'kg', 38],
  ['Embalagem de papelão', 100, 'un', 89],
  ['Mão de obra da confeiteira', null, null, null],
];

const PRODUCTS = [
  ['Bolo de cenoura com cobertura de chocolate', 'recipe', 45],
  ['Brigadeiro gourmet', 'recipe', 3.5],
  ['Pão de mel recheado', 'recipe', 7],
  ['Torta de limão', 'recipe', 55],
  ['Empadinha de frango', 'direct', 6.5],
  ['Coxinha de frango com requeijão', 'direct', 7.5],
  ['Pão de queijo mineiro', 'direct', 4],
  ['Quindim', 'recipe', 6],
  ['Pudim de leite condensado', 'recipe', 38],
  ['Beijinho de coco', 'recipe', 3.5],
  ['Cocada cremosa', 'recipe', 5],
  ['Pé de moleque', 'direct', 4.5],
  ['Bolo de fubá com goiabada', 'recipe', 32],
  ['Sonho de creme', 'direct', 6],
  ['Café coado', 'direct', 4],
  ['Suco de maracujá', 'direct', 8],
  ['Água de coco', 'direct', 6],
  ['Pastel de queijo', 'direct', 8.5],
  ['Esfiha de carne', 'direct', 6.5],
  ['Romeu e Julieta', 'recipe', 9],
];

const CUSTOMERS = [
  'Maria José da Conceição',
  'João Antônio Ribeiro',
  'Ana Cláudia Gonçalves',
  'Luís Otávio Araújo',
  'Conceição Aparecida',
  'Sebastião Lourenço',
  'Débora Cristina Simões',
  'Márcia Helena Brandão',
  'Antônio Carlos Magalhães',
  'Fábio Júnior Assunção',
];

const CASH_NOTES = [
  ['Compra de ingredientes no atacadão', 0, 180],
  ['Gás de cozinha', 0, 120],
  ['Entrega de encomenda por aplicativo', 0, 18.5],
  ['Venda de bolo na feira do bairro São José', 95, 0],
];

function hex(random, length) {
  let text = '';
  for (let n = 0; n < length; n += 1) text += Math.floor(random() * 16).toString(16);
  return text;
}

function uuidId(random, prefix) {
  return `${prefix}-${hex(random, 8)}-${hex(random, 4)}-4${hex(random, 3)}-a${hex(random, 3)}-${hex(random, 12)}`;
}

const pick = (random, list) => list[Math.floor(random() * list.length)];
const cents = (value) => Math.round(value * 100) / 100;

function dayText(first, offset) {
  const day = new Date(Date.UTC(...first.split('-').map((part, n) => Number(part) - (n === 1 ? 1 : 0))));
  day.setUTCDate(day.getUTCDate() + offset);
  return day.toISOString().slice(0, 10);
}

/**
 * A business that grows day by day: `state` is the current BusinessState (version 2),
 * `addDay()` appends one more day's orders, cash movements and credit payments to it,
 * in place, and returns the state.
 */
export function typicalBusiness({ name = 'Doceria Sabor de Minas', seed = 1, firstDay = '2024-01-01' } = {}) {
  // Seeded, so every run stores the same texts.
  const random = seededRandom(seed);
  const materials = MATERIALS.map(([materialName, quantity, unit, total]) => ({
    id: uuidId(random, 'material'),
    name: materialName,
    quantity,
    unit,
    ...(unit === null ? { useUnit: 'h' } : {}),
    total,
  }));
  const products = PRODUCTS.map(([productName, type, price], n) => ({
    id: uuidId(random, 'product'),
    name: productName,
    type,
    price,
    cost: type === 'direct' ? cents(price * 0.45) : null,
    stock: 0,
    shelf: 0,
    recipe:
      type === 'recipe'
        ? [
            { materialId: materials[n % 8].id, quantity: 120 },
            { materialId: materials[9].id, quantity: 0.25 },
          ]
        : [],
    additionalCosts: [{ materialId: materials[8].id, quantity: 1 }],
  }));
  const customers = CUSTOMERS.map((customerName, n) => ({
    id: uuidId(random, 'customer'),
    name: customerName,
    phone: `(31) 9${8800 + n}-${1000 + n * 37}`,
  }));
  const state = {
    version: 2,
    settings: {
      business: name,
      businessLogo: '',
      fees: 4.99,
      goal: 30,
      revenue: 12000,
      expenses: [
        { name: 'Aluguel da cozinha', value: 1200 },
        { name: 'Energia elétrica', value: 380 },
        { name: 'Internet e telefone', value: 120 },
      ],
      deliveryFee: 5,
    },
    materials,
    products,
    sales: [],
    cash: [],
    customers,
    creditPayments: [],
  };
  let days = 0;
  const unpaid = [];

  function order(date) {
    const items = [0, 1].map(() => {
      const product = pick(random, products);
      const quantity = 1 + Math.floor(random() * 3);
      return {
        productId: product.id,
        name: product.name,
        quantity,
        origin: 'production',
        unitPrice: product.price,
        unitCost: product.cost === null ? cents(product.price * 0.38) : product.cost,
      };
    });
    const delivery = random() < 0.3;
    const credit = random() < 0.1 ? pick(random, customers) : null;
    const total = cents(items.reduce((sum, item) => sum + item.unitPrice * item.quantity, 0) + (delivery ? 5 : 0));
    const sale = {
      id: uuidId(random, 'order'),
      date,
      total,
      rate: 14.99,
      goal: 30,
      quantity: items[0].quantity + items[1].quantity,
      items,
      paymentMethod: credit ? '' : pick(random, ['cash', 'pix', 'pix', 'card']),
      customerName: credit ? credit.name : random() < 0.4 ? pick(random, CUSTOMERS) : '',
      delivery,
      deliveryFee: delivery ? 5 : 0,
      description: '',
    };
    if (credit) {
      sale.isCredit = true;
      sale.customerId = credit.id;
      unpaid.push({ sale, customer: credit, due: days + 7 });
    }
    return sale;
  }

  function payDue(date) {
    while (unpaid.length && unpaid[0].due <= days) {
      const { sale, customer } = unpaid.shift();
      state.creditPayments.push({
        id: uuidId(random, 'receipt'),
        customerId: customer.id,
        date,
        amount: sale.total,
        method: pick(random, ['cash', 'pix', 'card']),
        note: null,
        allocations: [{ saleId: sale.id, amount: sale.total }],
      });
    }
  }

  return {
    state,
    get days() {
      return days;
    },
    addDay(ordersPerDay = 15) {
      const date = dayText(firstDay, days);
      for (let n = 0; n < ordersPerDay; n += 1) state.sales.push(order(date));
      for (const [note, income, outflow] of CASH_NOTES.slice(0, 1 + Math.floor(random() * 3))) {
        state.cash.push({ id: uuidId(random, 'cash'), date, income, outflow, note, paymentMethod: income ? 'pix' : '' });
      }
      payDue(date);
      days += 1;
      return state;
    },
  };
}

/** The state of a typical business after `days` days (a year by default). */
export function typicalYear({ days = 365, ...options } = {}) {
  const business = typicalBusiness(options);
  for (let n = 0; n < days; n += 1) business.addDay();
  return business.state;
}
