// What a merge does when two devices changed the same business apart: each case from a small
// business on two devices, the changes each made, the state both reach and the listing with
// its sentence. And what it refuses outright: damaged or impossible operations change nothing
// and are listed.

import { test } from "node:test";
import assert from "node:assert/strict";
import { makeCustomer, makeItem, makeOrder, makeProduct, makeState } from "./domain-fixtures.js";
import { act, devicesOf, merge } from "./sync-fixtures.js";
import { removeDevice } from "../../frontend/sync/operation-log.js";
import { mergeLogs } from "../../frontend/sync/merge.js";
import { startEpoch } from "../../frontend/sync/epochs.js";
import { creditPaid } from "../../frontend/domain/credit.js";

const credit = (fields) =>
  makeOrder({
    items: [makeItem({ origin: "production" })],
    isCredit: true,
    customerId: "customer-1",
    customerName: "Ana",
    ...fields,
  });

// Bolo with its last unit in stock; Ana owes R$ 30,00 (older) and R$ 50,00; Bia owes nothing.
const SHOP = makeState({
  version: 2,
  products: [makeProduct({ type: "direct", cost: 2, price: 10, stock: 1 })],
  customers: [makeCustomer(), makeCustomer({ id: "customer-2", name: "Bia" })],
  sales: [
    credit({ id: "order-1", date: "2024-03-01", total: 30 }),
    credit({ id: "order-2", date: "2024-04-01", total: 50 }),
  ],
  creditPayments: [],
});

const sellLast = {
  items: [{ productId: "product-1", quantity: 1, origin: "stock" }],
  date: "2024-12-30",
  total: 10,
  paymentMethod: "pix",
};
const pay = (amount) => ({ customerId: "customer-1", date: "2024-12-30", amount, method: "pix" });

/** Both devices' changes (A's at wall time 1000 + step, B's at 2000 + step), then A merges B and B merges A. */
function both(aSteps, bSteps) {
  let [a, b] = devicesOf(["A", "B"], SHOP);
  aSteps.forEach(([rule, ...args], at) => {
    a = act(a, 1000 + at, rule, ...args);
    assert.equal(a.refused, undefined, `A: ${rule}`);
  });
  bSteps.forEach(([rule, ...args], at) => {
    b = act(b, 2000 + at, rule, ...args);
    assert.equal(b.refused, undefined, `B: ${rule}`);
  });
  const mergedA = merge(a, b, 3000);
  const mergedB = merge(b, a, 3000);
  assert.equal(JSON.stringify(mergedA.state), JSON.stringify(mergedB.state), "both devices reach the same state");
  assert.deepEqual(mergedA.conflicts, mergedB.conflicts, "both devices list the same");
  return mergedA;
}

const CASES = [
  {
    name: "both sold the last unit: both sales stay, the stock is corrected and listed",
    a: [["bookOrder", sellLast]],
    b: [["bookOrder", sellLast]],
    kinds: ["stock-correction"],
    sentence:
      /usaram mais unidades de Bolo do que havia em estoque: as vendas foram mantidas e 1 unidade foi acrescentada como correção\./,
    check: (state) => {
      assert.equal(state.sales.length, 4);
      assert.equal(state.products[0].stock, 0);
    },
  },
  {
    name: "both received the same balance: the later payment is pending, not counted",
    a: [["receiveCredit", pay(80)]],
    b: [["receiveCredit", pay(80)]],
    kinds: ["payment-pending"],
    sentence:
      /^O pagamento de R\$\s80,00 de Ana em 30\/12\/2024 supera o que ainda era devido: ficou pendente e não foi contado\.$/,
    check: (state) =>
      assert.deepEqual(
        state.creditPayments.map((p) => p.id),
        ["receipt-A-1"],
      ),
  },
  {
    name: "partial payments on both: the allocation is recomputed oldest first",
    a: [["receiveCredit", pay(20)]],
    b: [["receiveCredit", pay(20)]],
    kinds: [],
    check: (state) => {
      assert.deepEqual(
        state.creditPayments.map((p) => p.allocations),
        [
          [{ saleId: "order-1", amount: 20 }],
          [
            { saleId: "order-1", amount: 10 },
            { saleId: "order-2", amount: 10 },
          ],
        ],
      );
      assert.equal(creditPaid(state, "order-1") + creditPaid(state, "order-2"), 40);
    },
  },
  {
    name: "the same field edited on both: the later stamp wins, the earlier is listed as replaced",
    a: [["saveCustomer", { phone: "1111" }, "customer-1"]],
    b: [["saveCustomer", { phone: "2222" }, "customer-1"]],
    kinds: ["replaced"],
    sentence: /^A alteração de telefone do cliente Ana feita em um dos computadores foi substituída/,
    check: (state, conflicts) => {
      assert.equal(state.customers[0].phone, "2222");
      assert.deepEqual(conflicts[0].operations, ["0.A.1", "0.B.1"]);
    },
  },
  {
    name: "different fields of one record edited on both: both edits stay",
    a: [["saveCustomer", { phone: "1111" }, "customer-1"]],
    b: [["saveCustomer", { note: "Vizinha" }, "customer-1"]],
    kinds: [],
    check: (state) => assert.deepEqual([state.customers[0].phone, state.customers[0].note], ["1111", "Vizinha"]),
  },
  {
    name: "a sale deleted on one and paid on the other, deleted first: the payment is pending",
    a: [["deleteSale", "order-2"]],
    b: [["receiveCredit", pay(50)]],
    kinds: ["payment-pending"],
    check: (state) => assert.deepEqual([state.sales.length, (state.creditPayments ?? []).length], [1, 0]),
  },
  {
    name: "a sale paid on one and deleted on the other, paid first: the deletion is refused",
    a: [["receiveCredit", pay(50)]],
    b: [["deleteSale", "order-1"]],
    kinds: ["voided-and-paid"],
    sentence: /^Uma venda excluída em um computador recebeu pagamento no outro: a exclusão não foi aplicada\.$/,
    check: (state) => assert.equal(state.sales.length, 2),
  },
  {
    name: "a customer deleted on one and changed on the other: the change is refused",
    a: [["deleteCustomer", "customer-2"]],
    b: [["saveCustomer", { phone: "3333" }, "customer-2"]],
    kinds: ["archived-changed"],
    sentence: /cadastro foi excluído no outro computador/,
    check: (state) => assert.deepEqual([state.customers[1].archived, state.customers[1].phone], [true, ""]),
  },
];

for (const { name, a, b, kinds, sentence, check } of CASES) {
  test(name, () => {
    const { state, conflicts } = both(a, b);
    assert.deepEqual(
      conflicts.map((c) => c.kind),
      kinds,
    );
    for (const listed of conflicts) assert.ok(listed.action.length > 0, "each listing says what settles it");
    if (sentence) assert.match(conflicts[0].sentence, sentence);
    check(state, conflicts);
  });
}

test("a backup restored on one device starts an epoch the other follows, and the old log never undoes it", () => {
  let [a, b] = devicesOf(["A", "B"], SHOP);
  b = act(b, 1000, "saveCustomer", { phone: "4444" }, "customer-1");
  const oldB = b;
  const restored = b.state; // any valid state serves as the backup; here one with B's change
  a = { ...a, state: restored, log: startEpoch(a.log, restored, 2000) };
  b = act(b, 2500, "saveCustomer", { note: "antes" }, "customer-1");

  const followed = merge(b, a, 3000);
  assert.equal(JSON.stringify(followed.state), JSON.stringify(restored));
  assert.deepEqual(
    followed.conflicts.map((c) => c.kind),
    ["old-epoch"],
  );
  assert.deepEqual(followed.conflicts[0].operations, ["0.B.1", "0.B.2"]);
  assert.deepEqual(
    merge(followed, a, 3050).conflicts.map((c) => c.kind),
    ["old-epoch"],
    "what B dropped stays listed on B until settled",
  );

  const resent = merge(a, oldB, 3100);
  assert.equal(JSON.stringify(resent.state), JSON.stringify(restored));
  assert.deepEqual(
    resent.conflicts.map((c) => c.kind),
    ["old-epoch"],
  );

  const after = act(followed, 3200, "saveCustomer", { note: "depois" }, "customer-1");
  const joined = merge(resent, after, 3300);
  assert.equal(joined.state.customers[0].note, "depois");
  assert.deepEqual(joined.conflicts, []);
});

// Operations B sends, spoilt on the way; A's state must be exactly what it was.
const BAD_INPUT = [
  {
    name: "an operation naming an unknown rule",
    spoil: (ops) => [{ ...ops[0], rule: "apagarTudo" }],
    kind: "unknown-rule",
    sentence: /versão do Quintara que este computador não conhece/,
  },
  {
    name: "a sequence gap",
    spoil: (ops) => [ops[0], ops[2]],
    kind: "sequence-gap",
    sentence: /^Faltam alterações anteriores de um dos computadores: 1 alteração seguinte não foi aplicada\.$/,
    applied: 1,
  },
  {
    name: "input the rule refuses",
    spoil: (ops) => [{ ...ops[0], input: [{ ...ops[0].input[0], total: -1 }] }],
    kind: "refused",
    sentence: /não pôde ser aplicada: Informe o valor total cobrado pelo pedido\.$/,
  },
  {
    name: "an operation from a removed device",
    remove: true,
    spoil: (ops) => ops,
    kind: "removed-device",
    sentence: /^3 alterações vieram de um computador removido da sincronização e não foram aplicadas\.$/,
  },
  {
    name: "a damaged operation",
    spoil: (ops) => [{ ...ops[0], stamp: null }],
    kind: "malformed",
    sentence: /danificadas/,
  },
  {
    name: "ids the rule does not ask for",
    spoil: (ops) => [{ ...ops[0], ids: ["customer-B-1"] }],
    kind: "malformed",
    sentence: /não pôde ser repetida/,
  },
];

for (const { name, spoil, kind, sentence, remove, applied = 0 } of BAD_INPUT) {
  test(`refused and listed, nothing of the local state changed: ${name}`, () => {
    let [a, b] = devicesOf(["A", "B"], SHOP);
    b = act(b, 1000, "bookOrder", sellLast);
    b = act(b, 1001, "saveCustomer", { phone: "5555" }, "customer-1");
    b = act(b, 1002, "saveCustomer", { note: "Nota" }, "customer-2");
    if (remove) a = { ...a, log: removeDevice(a.log, "B") };
    const before = JSON.stringify(a.state);
    const merged = merge(a, { ...b, log: { ...b.log, operations: spoil(b.log.operations) } }, 2000);
    assert.deepEqual(
      merged.conflicts.map((c) => c.kind),
      [kind],
    );
    assert.match(merged.conflicts[0].sentence, sentence);
    if (applied === 0) assert.equal(JSON.stringify(merged.state), before);
    else assert.equal(merged.state.sales.length, 3);
  });
}

test("a listing stays until the user settles it on either device; then neither lists it", () => {
  let [a, b] = devicesOf(["A", "B"], SHOP);
  a = act(a, 1000, "receiveCredit", pay(80));
  b = act(b, 2000, "receiveCredit", pay(80));
  a = merge(a, b, 3000);
  b = merge(b, a, 3001);
  assert.deepEqual(
    b.conflicts.map((c) => [c.kind, c.operations]),
    [["payment-pending", ["0.B.1"]]],
  );
  b = act(b, 4000, "saveCash", {
    date: "2024-12-31",
    income: 0,
    outflow: 80,
    note: "Devolução a Ana",
    paymentMethod: "pix",
  });
  b = act(b, 4001, "settleConflict", "0.B.1");
  a = merge(a, b, 5000);
  b = merge(b, a, 5001);
  a = merge(a, b, 5002);
  assert.deepEqual(a.conflicts, []);
  assert.deepEqual(b.conflicts, []);
  assert.equal(JSON.stringify(a.state), JSON.stringify(b.state));
  assert.equal(a.log.operations.length, 0, "everything both acknowledged is folded");
  assert.equal(a.state.creditPayments.length, 1);
});

test("a device the other took out joins nothing of it and says so", () => {
  let [a, b] = devicesOf(["A", "B"], SHOP);
  a = act(a, 1000, "saveCustomer", { phone: "6666" }, "customer-1");
  b = act(b, 1100, "saveCustomer", { note: "Nota" }, "customer-2");
  b = { ...b, log: removeDevice(b.log, "A") };
  const merged = merge(a, b, 2000);
  assert.equal(JSON.stringify(merged.state), JSON.stringify(a.state));
  assert.deepEqual(
    merged.conflicts.map((c) => c.sentence),
    ["Este computador foi removido da sincronização deste negócio no outro computador, e nada foi juntado."],
  );
});

test("restoring the last deleted record brings back what the user saw last, whatever the other device deleted", () => {
  let [a, b] = devicesOf(["A", "B"], SHOP);
  a = act(a, 1000, "deleteSale", "order-1");
  b = act(b, 2000, "deleteSale", "order-2");
  a = act(a, 3000, "restoreLastSale");
  const merged = merge(a, b, 4000);
  assert.deepEqual(merged.conflicts, []);
  assert.deepEqual(
    [merged.state.sales.map((s) => s.id), merged.state.saleTrash.map((s) => s.id)],
    [["order-1"], ["order-2"]],
  );
  assert.equal(JSON.stringify(merge(b, a, 4000).state), JSON.stringify(merged.state));
});

test("an operation received twice with different content is refused and listed", () => {
  let [a, b] = devicesOf(["A", "B"], SHOP);
  b = act(b, 1000, "saveCustomer", { phone: "7777" }, "customer-1");
  const [op] = b.log.operations;
  const forged = { ...op, input: [{ phone: "0000" }, "customer-1"] };
  const merged = merge(a, { ...b, log: { ...b.log, operations: [op, forged] } }, 2000);
  assert.equal(merged.state.customers[0].phone, "7777");
  assert.deepEqual(
    merged.conflicts.map((c) => [c.kind, c.operations]),
    [["malformed", ["0.B.1"]]],
  );
});

test("a log that is not a log changes nothing and is listed", () => {
  const [a, b] = devicesOf(["A", "B"], SHOP);
  for (const damaged of [null, { ...b.log, checkpoint: undefined }, { ...b.log, acks: { B: { A: -1 } } }]) {
    const merged = mergeLogs(a.log, a.state, damaged, 2000);
    assert.equal(merged.state, a.state);
    assert.equal(merged.log, a.log);
    assert.deepEqual(
      merged.conflicts.map((c) => c.sentence),
      ["As alterações recebidas do outro computador chegaram danificadas, e nada foi juntado."],
    );
  }
  const good = act(b, 1000, "saveCustomer", { phone: "8888" }, "customer-1");
  assert.equal(mergeLogs(a.log, a.state, good.log, 2000).state.customers[0].phone, "8888");
});

test("merging a log with itself lists again what stands and changes nothing", () => {
  let [a, b] = devicesOf(["A", "B"], SHOP);
  a = act(a, 1000, "bookOrder", sellLast);
  b = act(b, 2000, "bookOrder", sellLast);
  a = merge(a, b, 3000);
  const again = merge(a, a, 3100);
  assert.equal(JSON.stringify(again.state), JSON.stringify(a.state));
  assert.deepEqual(again.conflicts, a.conflicts);
  assert.deepEqual(again.log.operations, a.log.operations);
});

test("a device whose rules are of another version joins nothing of it and says so", () => {
  let [a, b] = devicesOf(["A", "B"], SHOP);
  b = act(b, 1000, "saveCustomer", { phone: "9999" }, "customer-1");
  const merged = merge(a, { ...b, log: { ...b.log, rules: b.log.rules + 1 } }, 2000);
  assert.equal(JSON.stringify(merged.state), JSON.stringify(a.state));
  assert.deepEqual(
    merged.conflicts.map((c) => c.kind),
    ["other-version"],
  );
});
