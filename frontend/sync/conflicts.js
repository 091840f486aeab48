// What a merge lists for the user: every operation it could not apply as it was made, or
// applied with a correction, as a plain sentence and the action that settles it, with the ids
// of the operations concerned. Nothing a merge leaves out goes unlisted.

import { counted, plural } from "../domain/counts.js";
import { day, reais } from "../domain/receipts.js";

/**
 * @typedef {'stock-correction' | 'payment-pending' | 'replaced' | 'archived-changed' | 'voided-and-paid'
 *   | 'refused' | 'old-epoch' | 'unknown-rule' | 'sequence-gap' | 'removed-device' | 'malformed'
 *   | 'invalid-merge' | 'other-version'} ConflictKind
 * @typedef {{kind: ConflictKind, sentence: string, action: string, operations: string[]}} Conflict
 */

const AGAIN = "Faça a alteração de novo, se ainda for preciso.";
const PLACES = Object.freeze({ stock: "em estoque", shelf: "na prateleira" });

/**
 * @param {ConflictKind} kind @param {string} sentence @param {string} action @param {string[]} operations
 * @returns {Conflict}
 */
const conflict = (kind, sentence, action, operations) => ({ kind, sentence, action, operations });

export const conflicts = Object.freeze({
  /** @param {string} name @param {number} added @param {'stock' | 'shelf'} place @param {string[]} ids */
  stockCorrection: (name, added, place, ids) =>
    conflict(
      "stock-correction",
      `As vendas dos dois computadores usaram mais unidades de ${name} do que havia ${PLACES[place]}: ` +
        `as vendas foram mantidas e ${counted(added, "unidade foi acrescentada", "unidades foram acrescentadas")} como correção.`,
      `Confira a quantidade de ${name} e ajuste-a em Produtos.`,
      ids,
    ),
  /** @param {number} amount @param {string} customer @param {string} date @param {string[]} ids */
  paymentPending: (amount, customer, date, ids) =>
    conflict(
      "payment-pending",
      `O pagamento de ${reais(amount)} de ${customer} em ${day(date)} supera o que ainda era devido: ficou pendente e não foi contado.`,
      "Estorne o pagamento ou registre a devolução do valor ao cliente.",
      ids,
    ),
  /** @param {string} what @param {string[]} ids the replaced operation, then the one that replaced it */
  replaced: (what, ids) =>
    conflict(
      "replaced",
      `A alteração de ${what} feita em um dos computadores foi substituída por uma alteração mais recente do mesmo campo.`,
      "Confira o cadastro e corrija-o, se preciso.",
      ids,
    ),
  /** @param {string[]} ids the refused operation, then the one that archived the record */
  archivedChanged: (ids) =>
    conflict(
      "archived-changed",
      "Uma alteração não foi aplicada porque o cadastro foi excluído no outro computador ao mesmo tempo.",
      `Restaure o cadastro e ${AGAIN.charAt(0).toLowerCase()}${AGAIN.slice(1)}`,
      ids,
    ),
  /** @param {string[]} ids */
  voidedAndPaid: (ids) =>
    conflict(
      "voided-and-paid",
      "Uma venda excluída em um computador recebeu pagamento no outro: a exclusão não foi aplicada.",
      "Estorne o pagamento na conta do cliente e exclua a venda de novo, se for o caso.",
      ids,
    ),
  /** @param {string} reason the rule's own sentence @param {string[]} ids */
  refused: (reason, ids) =>
    conflict("refused", `Uma alteração feita em um dos computadores não pôde ser aplicada: ${reason}`, AGAIN, ids),
  /** @param {string[]} ids */
  oldEpoch: (ids) =>
    conflict(
      "old-epoch",
      "Uma alteração foi feita antes da restauração de um backup em outro computador e não foi aplicada.",
      AGAIN,
      ids,
    ),
  /** @param {string} reason @param {string[]} ids */
  unknownRule: (reason, ids) =>
    conflict("unknown-rule", reason, "Atualize o Quintara em todos os computadores e sincronize de novo.", ids),
  /** @param {string[]} ids */
  sequenceGap: (ids) =>
    conflict(
      "sequence-gap",
      `Faltam alterações anteriores de um dos computadores: ${counted(ids.length, "alteração seguinte não foi aplicada", "alterações seguintes não foram aplicadas")}.`,
      "Sincronize de novo com esse computador.",
      ids,
    ),
  /** @param {string[]} ids */
  removedDevice: (ids) =>
    conflict(
      "removed-device",
      `${counted(ids.length, "alteração veio", "alterações vieram")} de um computador removido da sincronização e ` +
        `${plural(ids.length, "não foi aplicada", "não foram aplicadas")}.`,
      "Se esse computador deve continuar, pareie-o de novo.",
      ids,
    ),
  /** @param {string} reason @param {string[]} ids */
  malformed: (reason, ids) => conflict("malformed", reason, "Sincronize de novo com o outro computador.", ids),
  otherVersion: () =>
    conflict(
      "other-version",
      "O outro computador usa outra versão do Quintara, e nada foi juntado: as mesmas alterações dariam resultados diferentes.",
      "Atualize o Quintara nos dois computadores e sincronize de novo.",
      [],
    ),
  thisDeviceRemoved: () =>
    conflict(
      "removed-device",
      "Este computador foi removido da sincronização deste negócio no outro computador, e nada foi juntado.",
      "Para voltar a sincronizar, pareie este computador de novo no outro.",
      [],
    ),
  /** @param {string[]} ids */
  invalidMerge: (ids) =>
    conflict(
      "invalid-merge",
      "Juntar as alterações dos computadores deixaria os dados inconsistentes, e nada foi mudado.",
      "Exporte um backup deste computador e avise o suporte.",
      ids,
    ),
});

const FIELD_LABELS = Object.freeze(
  /** @type {Record<string, string>} */ ({
    name: "nome",
    phone: "telefone",
    note: "observação",
    date: "data",
    income: "entrada",
    outflow: "saída",
    paymentMethod: "forma de pagamento",
    type: "tipo",
    cost: "custo",
    purchaseQuantity: "quantidade comprada",
    purchaseTotal: "valor da compra",
    price: "preço",
    stock: "estoque",
    shelf: "prateleira",
    recipe: "ficha técnica",
    additionalCosts: "custos adicionais",
    unit: "unidade",
    useUnit: "unidade de uso",
    quantity: "quantidade",
    total: "valor",
    business: "nome do negócio",
    businessLogo: "logotipo",
    revenue: "faturamento previsto",
    fees: "taxas",
    goal: "meta",
    expenses: "despesas",
    deliveryFee: "taxa de entrega",
    "*": "todos os campos",
  }),
);

const RECORD_LABELS = Object.freeze(
  /** @type {Record<string, string>} */ ({
    customer: "do cliente",
    cash: "do lançamento de caixa",
    product: "do produto",
    material: "do material",
    sale: "da venda",
    settings: "das configurações",
  }),
);

/**
 * "nome e telefone do cliente Ana": the fields of a record an edit replaced.
 * @param {string} record `kind:id`, or `settings`
 * @param {string[]} fields
 * @param {string} [name] the record's name, where it has one
 */
export function describeEdit(record, fields, name) {
  const kind = record.includes(":") ? record.slice(0, record.indexOf(":")) : record;
  const labels = fields.map((field) => FIELD_LABELS[field] ?? field);
  const listed = labels.length > 1 ? `${labels.slice(0, -1).join(", ")} e ${labels[labels.length - 1]}` : labels[0];
  return `${listed} ${RECORD_LABELS[kind] ?? ""}${name ? ` ${name}` : ""}`;
}
