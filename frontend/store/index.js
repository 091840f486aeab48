// The store's members of the rules object.

import { createBusinessStore, emptyBusiness } from './business-store.js';
import { validateBackupEntry, validateBackupStructure, validateBusinessBackup } from './backup.js';

export const storeMembers = {
  createBusinessStore,
  emptyBusiness,
  validateBusinessBackup,
  validateBackupStructure,
  validateBackupEntry,
};
