// The steps of a random journey through a business: every changing rule, each with its
// arguments (those after the state, up to the clock) drawn from numbers, and the rich state a
// journey starts from. Shared by the properties that walk journeys.

import fc from "fast-check";
import { generateState } from "../../bench/state-generator.js";
import { saveBusiness } from "../../frontend/domain/state.js";
import { saveSettings } from "../../frontend/domain/settings.js";
import {
  changeMaterial,
  deleteMaterial,
  deleteProduct,
  deleteRecipe,
  restoreLastMaterial,
  restoreLastProduct,
  restoreLastRecipe,
  saveProduct,
} from "../../frontend/domain/catalogue.js";
import { adjustInventory } from "../../frontend/domain/inventory.js";
import { restockProducts } from "../../frontend/domain/purchases.js";
import {
  bookOrder,
  bookSale,
  deleteSale,
  editSale,
  restoreLastSale,
  setDefaultDeliveryFee,
  setPaymentMethod,
} from "../../frontend/domain/sales.js";
import { deleteCash, restoreLastCash, saveCash } from "../../frontend/domain/cash.js";
import {
  deleteCustomer,
  receiveCredit,
  restoreCustomer,
  saveCustomer,
  voidCreditPayment,
} from "../../frontend/domain/credit.js";

/** @param {any[]} list @param {number} n */
export const nth = (list, n) => (Array.isArray(list) && list.length > 0 ? list[n % list.length] : undefined);
const idOf = (list, n) => nth(list, n)?.id ?? "nenhum";
const DATES = ["2024-12-31", "2024-06-15", "2023-01-10", "2025-01-01"];

/**
 * Every changing rule of the business: its label, its published name, the rule, and its
 * arguments drawn from the numbers `n` (all of them up to the clock, which comes last).
 * @type {{label: string, name: string, rule: Function, args: (state: any, n: number[]) => any[]}[]}
 */
export const JOURNEY_STEPS = [
  ["saveBusiness", saveBusiness, (s, n) => [{ business: n[0] % 7 === 0 ? " " : `Negócio ${n[0]}` }]],
  [
    "saveSettings",
    saveSettings,
    (s, n) => [
      { ...s.settings, fees: n[0] % 30, goal: n[1] % 80, expenses: n[2] % 3 ? [] : [{ name: "Aluguel", value: 100 }] },
    ],
  ],
  [
    "saveSettings (changes)",
    saveSettings,
    (s, n) => [
      nth(
        [
          { fees: n[0] % 120 },
          { revenue: n[0] % 3 ? 0 : 500 },
          { business: n[0] % 5 ? "Loja" : " " },
          { expenses: [{ name: "Luz", value: n[0] % 4 }] },
        ],
        n[1],
      ),
    ],
  ],
  ["setDefaultDeliveryFee", setDefaultDeliveryFee, (s, n) => [(n[0] % 20) - 1]],
  [
    "adjustInventory",
    adjustInventory,
    (s, n) => [idOf(s.products, n[0]), n[1] % 2 ? "shelf" : "stock", n[2] % 2 ? 1 : -1],
  ],
  [
    "changeMaterial",
    changeMaterial,
    (s, n) => {
      const material = nth(s.materials, n[0]);
      const unit = ["g", "kg", "ml", "l", "un", "h"][n[1] % 6];
      const changed = {
        ...(material ?? { id: "material-novo", name: "Novo" }),
        unit,
        quantity: 1 + (n[2] % 5),
        total: n[3] % 50,
      };
      delete changed.useUnit;
      return [n[4] % 5 === 0 ? { ...changed, id: `material-n${n[4]}`, name: `Novo ${n[4]}` } : changed];
    },
  ],
  [
    "saveProduct",
    saveProduct,
    (s, n) => [
      n[0] % 3 ? idOf(s.products, n[1]) : null,
      n[0] % 3
        ? {
            [nth(["name", "price", "stock", "type", "recipe"], n[2])]: nth(
              ["Produto 1", 7, n[3] - 5, "recipe", [{ materialId: idOf(s.materials, n[4]), quantity: 2 }]],
              n[2],
            ),
          }
        : {
            name: `Novo ${n[3]}`,
            type: "direct",
            cost: 1,
            price: 2,
            stock: 0,
            shelf: 0,
            recipe: [],
            additionalCosts: [],
          },
    ],
  ],
  [
    "changeMaterial (changes)",
    changeMaterial,
    (s, n) => [
      {
        id: idOf(s.materials, n[0]),
        ...nth(
          [
            { name: nth(s.materials, n[1])?.name ?? "Outro" },
            { total: n[2] % 7 },
            { quantity: n[2] % 3 },
            { unit: nth(["g", "kg", "h", null], n[2]), useUnit: n[3] % 2 ? "g" : undefined },
          ],
          n[4],
        ),
      },
    ],
  ],
  ["deleteMaterial", deleteMaterial, (s, n) => [idOf(s.materials, n[0])]],
  ["restoreLastMaterial", restoreLastMaterial, () => []],
  ["deleteProduct", deleteProduct, (s, n) => [idOf(s.products, n[0])]],
  ["deleteRecipe", deleteRecipe, (s, n) => [idOf(s.products, n[0])]],
  ["restoreLastProduct", restoreLastProduct, () => []],
  ["restoreLastRecipe", restoreLastRecipe, () => []],
  [
    "restockProducts",
    restockProducts,
    (s, n) => [
      [
        n[0] % 4
          ? { productId: idOf(s.products, n[1]), quantity: 1 + (n[2] % 9), total: n[3] % 90 }
          : { name: `Novo ${n[1]}`, price: 5, quantity: 2, total: 4 },
      ],
      n[4] % 2 ? { amount: 1, date: nth(DATES, n[5]) } : null,
    ],
  ],
  [
    "bookOrder",
    bookOrder,
    (s, n) => [
      {
        items:
          n[0] % 9
            ? [
                {
                  productId: idOf(s.products, n[1]),
                  quantity: 1 + (n[2] % 3),
                  origin: ["stock", "shelf", "production"][n[3] % 3],
                },
              ]
            : [],
        manual: n[0] % 9 === 0,
        description: "Serviço",
        date: nth(DATES, n[4]),
        total: 1 + (n[5] % 90),
        ...(n[6] % 3 === 0 ? { isCredit: true, customerId: idOf(s.customers, n[7]) } : {}),
      },
    ],
  ],
  [
    "bookSale",
    bookSale,
    (s, n) => [
      {
        productId: idOf(s.products, n[0]),
        quantity: 1 + (n[1] % 3),
        origin: ["stock", "shelf", "production"][n[2] % 3],
        date: nth(DATES, n[3]),
        total: 10,
      },
    ],
  ],
  [
    "editSale",
    editSale,
    (s, n) => {
      const sale = nth(s.sales, n[0]);
      const items = (sale?.items ?? []).map(({ productId, quantity, origin }) => ({
        productId,
        quantity: quantity + (n[1] % 2),
        origin,
      }));
      return [
        sale?.id ?? "nenhuma",
        {
          items,
          manual: sale?.manual,
          description: sale?.description,
          date: nth(DATES, n[2]),
          total: 1 + (n[3] % 400),
        },
      ];
    },
  ],
  ["deleteSale", deleteSale, (s, n) => [idOf(s.sales, n[0])]],
  ["restoreLastSale", restoreLastSale, () => []],
  ["setPaymentMethod", setPaymentMethod, (s, n) => [idOf(s.sales, n[0]), ["pix", "dinheiro", "cartao", "x"][n[1] % 4]]],
  [
    "saveCash",
    saveCash,
    (s, n) => [
      { date: nth(DATES, n[0]), income: n[1] % 50, outflow: n[2] % 3, note: "Nota" },
      n[3] % 2 ? idOf(s.cash, n[4]) : undefined,
    ],
  ],
  [
    "saveCash (changes)",
    saveCash,
    (s, n) => [
      nth(
        [
          { date: nth(DATES, n[0]) },
          { income: n[0] % 3 },
          { outflow: n[0] % 2 },
          { note: " Outra " },
          { paymentMethod: nth(["pix", "x", ""], n[0]) },
        ],
        n[1],
      ),
      idOf(s.cash, n[2]),
    ],
  ],
  ["deleteCash", deleteCash, (s, n) => [idOf(s.cash, n[0])]],
  ["restoreLastCash", restoreLastCash, () => []],
  [
    "saveCustomer",
    saveCustomer,
    (s, n) => [{ name: `Cliente ${n[0] % 4}` }, n[1] % 2 ? idOf(s.customers, n[2]) : undefined],
  ],
  [
    "saveCustomer (changes)",
    saveCustomer,
    (s, n) => [
      nth([{ name: `Cliente ${n[0] % 4}` }, { phone: n[0] % 2 ? "1199" : "9".repeat(31) }, { note: "Vizinha" }], n[1]),
      idOf(s.customers, n[2]),
    ],
  ],
  ["deleteCustomer", deleteCustomer, (s, n) => [idOf(s.customers, n[0])]],
  ["restoreCustomer", restoreCustomer, (s, n) => [n[0] % 2 ? undefined : idOf(s.customers, n[1])]],
  [
    "receiveCredit",
    receiveCredit,
    (s, n) => [{ customerId: idOf(s.customers, n[0]), date: nth(DATES, n[1]), amount: 1 + (n[2] % 30), method: "pix" }],
  ],
  ["voidCreditPayment", voidCreditPayment, (s, n) => [idOf(s.creditPayments, n[0]), n[1] % 2 === 0]],
].map(([label, rule, args]) => ({ label, name: label.replace(/ \(changes\)$/, ""), rule, args }));

/** The state a journey starts from: a little of everything, trash and credit included. */
export function richState(variant) {
  const state = generateState(
    {
      materials: 3,
      products: 5,
      sales: 10,
      cash: 3,
      customers: 3,
      materialTrash: 1,
      archivedProducts: 1,
      saleTrash: 1,
      cashTrash: 1,
      customerTrash: 1,
      creditShare: 0.4,
      manualShare: 0.2,
      maxPayments: 3,
      days: 400,
    },
    variant,
  );
  return { ...state, settings: { ...state.settings, fees: 1, goal: 10, revenue: 0, expenses: [] } };
}

/** The numbers one step draws its arguments from. */
export const numbersArbitrary = fc.array(fc.nat(1000), { minLength: 8, maxLength: 8 });
