// The store's members of the rules object.

import { createBusinessStore, emptyBusiness } from './business-store.js';
import { storedTexts, validateBackupEntry, validateBackupStructure, validateBusinessBackup } from './backup.js';

export const storeMembers = {
  createBusinessStore,
  emptyBusiness,
  validateBusinessBackup,
  validateBackupStructure,
  validateBackupEntry,
  storedTexts,
};
