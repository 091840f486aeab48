// How many records each list of a business may hold, and the sentence that says a list is full.
// A rule checks its result against these before validating it, so that the user booking the
// 10,001st sale is told that the sales are full, not that the data is invalid. The lists that
// archiving empties name it as the way forward.

import { LIST_LIMIT } from './limits.js';

export { LIST_LIMIT };

/** Every list of a BusinessState with its refusal, in the order the lists are checked. */
export const listLimits = Object.freeze([
  { list: 'materials', label: 'Materiais', full: 'Este negócio atingiu o limite de 10.000 materiais.' },
  { list: 'products', label: 'Produtos', full: 'Este negócio atingiu o limite de 10.000 produtos.' },
  { list: 'sales', label: 'Vendas', full: 'Este negócio atingiu o limite de 10.000 vendas. Arquive os períodos encerrados para continuar.' },
  { list: 'cash', label: 'Lançamentos de caixa', full: 'Este negócio atingiu o limite de 10.000 lançamentos de caixa. Arquive os períodos encerrados para continuar.' },
  { list: 'customers', label: 'Clientes', full: 'Este negócio atingiu o limite de 10.000 clientes.' },
  { list: 'creditPayments', label: 'Recebimentos de fiado', full: 'Este negócio atingiu o limite de 10.000 recebimentos de fiado. Arquive os períodos encerrados para continuar.' },
  { list: 'materialTrash', label: 'Lixeira de materiais', full: 'A lixeira de materiais atingiu o limite de 10.000 itens.' },
  { list: 'productTrash', label: 'Lixeira de produtos', full: 'A lixeira de produtos atingiu o limite de 10.000 itens.' },
  { list: 'recipeTrash', label: 'Lixeira de fichas', full: 'A lixeira de fichas técnicas atingiu o limite de 10.000 itens.' },
  { list: 'saleTrash', label: 'Lixeira de vendas', full: 'A lixeira de vendas atingiu o limite de 10.000 itens.' },
  { list: 'cashTrash', label: 'Lixeira do caixa', full: 'A lixeira do caixa atingiu o limite de 10.000 itens.' },
  { list: 'customerTrash', label: 'Lixeira de clientes', full: 'A lixeira de clientes atingiu o limite de 10.000 itens.' },
]);

/**
 * The sentence of the first list that a rule's result grows past its limit, or null. A list
 * that was already over it, absent or not a list is left to the validation.
 * @param {Record<string, any>} next the rule's result
 * @param {Record<string, any>} previous the state the rule started from
 * @returns {string | null}
 */
export function overfullList(next, previous) {
  for (const { list, full } of listLimits) {
    const records = next[list];
    if (!Array.isArray(records) || records.length <= LIST_LIMIT) continue;
    const before = Array.isArray(previous?.[list]) ? previous[list].length : 0;
    if (records.length > before) return full;
  }
  return null;
}

/**
 * How full each list of a state is: {list, label, count, share} with share = count / limit.
 * @param {Record<string, any>} state
 */
export function listFill(state) {
  return listLimits.map(({ list, label }) => {
    const count = Array.isArray(state[list]) ? state[list].length : 0;
    return { list, label, count, limit: LIST_LIMIT, share: count / LIST_LIMIT };
  });
}
