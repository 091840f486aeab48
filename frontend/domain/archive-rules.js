// The archiving rules as the page sees them: the preview and proposal of the dialog, the
// read-only view of a period joined with its archive years, and the sentences both raise.
// Archiving itself goes through the business store, which writes the records and the live state.

import { archivePreview, messages as planMessages, proposeCutoff } from './archive-plan.js';
import { ARCHIVED_MARK, archiveView, archivesOfPeriod, messages as viewMessages } from './archive-view.js';

export const archiveRules = Object.freeze({
  archivePreview,
  proposeCutoff,
  archiveView,
  archivesOfPeriod,
  ARCHIVED_MARK,
  archiveMessages: Object.freeze({ ...planMessages, ...viewMessages }),
});
