// Benchmark of archiving closed periods, on the rules alone (no storage): a business of about
// 100,000 sales over eighteen years, all but the current year archived, against a business of
// one typical year, measured in the same run.
//   - a commit (booking an order, then the text the store would save): ratio to the same on the
//     typical year; goal at most 1.2;
//   - the first "Todo o período" (reading every archive record, joining, then the dashboard's
//     cash book, the cash report and the sales figures): ratio to the same screen's figures on the
//     typical year, printed with where the time goes;
//   - archiving the whole history once: ratio to one commit on the typical year, printed.
//   Run: node bench/archive-core.bench.js

import { typicalState } from './state-generator.js';
import { allTimeFigures, history, orderFor } from './lib/archived-history.js';
import { measure } from './lib/measure.js';
import { fixedClock } from '../frontend/domain/clock.js';
import { bookOrder } from '../frontend/domain/sales.js';
import { planArchive } from '../frontend/domain/archive-plan.js';
import { joinArchives, readArchive } from '../frontend/domain/archive-view.js';

const clock = fixedClock('2024-12-31');
const COMMIT_GOAL = 1.2;

function commitOn(state) {
  const order = orderFor(state);
  return () => JSON.stringify(bookOrder(state, order, clock));
}

const typical = typicalState();
const whole = history(typical);
const archiving = () => planArchive(whole, '2024-01-01', () => null, clock);
const plan = archiving();
const live = plan.state;
const texts = new Map(plan.writes.map(({ entry, text }) => [entry.id, text]));
const entries = live.archive.years;
const readAll = () => entries.map((entry) => readArchive(entry, texts.get(entry.id)).record);
const records = readAll();
const joined = joinArchives(live, records);

// Alternated, best of three: the two commits are close, and a busy machine must not decide.
const commits = { typical: Infinity, archived: Infinity };
for (let round = 0; round < 3; round += 1) {
  commits.typical = Math.min(commits.typical, measure(commitOn(typical)));
  commits.archived = Math.min(commits.archived, measure(commitOn(live)));
}
const typicalCommit = commits.typical;
const archivedCommit = commits.archived;
const typicalFigures = measure(() => allTimeFigures(typical));
const reading = measure(readAll);
const joining = measure(() => joinArchives(live, records));
const joinedFigures = measure(() => allTimeFigures(joined));
const firstView = reading + joining + joinedFigures;
const archiveOnce = measure(archiving);

const ratio = (value) => value.toFixed(2);
console.log(`history: ${whole.sales.length} sales, ${entries.length} archived years, ${live.sales.length} live sales`);
console.log(
  `commit, archived business / typical year: ${ratio(archivedCommit / typicalCommit)} (goal <= ${COMMIT_GOAL})`,
);
console.log(`first "Todo o período", archived business / typical year: ${ratio(firstView / typicalFigures)}`);
console.log(`  reading the archive records: ${ratio(reading / firstView)} of it`);
console.log(`  joining them to the live state: ${ratio(joining / firstView)} of it`);
console.log(`  the figures over the joined history: ${ratio(joinedFigures / firstView)} of it`);
console.log(`archiving the whole history once / one commit on the typical year: ${ratio(archiveOnce / typicalCommit)}`);
if (archivedCommit / typicalCommit > COMMIT_GOAL) {
  console.log('commit goal missed');
  process.exitCode = 1;
}
