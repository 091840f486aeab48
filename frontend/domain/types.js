// The records of one business, as stored (one JSON document per business).
// Amounts are reais, percentages are numbers of percent, dates are YYYY-MM-DD.
// This module holds types only.

/**
 * @typedef {object} Expense
 * @property {string} name
 * @property {number} value reais per month
 */

/**
 * @typedef {object} Settings
 * @property {string} business name of the business
 * @property {string} [businessLogo] '' for no logo, or a data: address of a PNG, JPEG or WebP image
 * @property {number} fees percent of every sale taken by fees
 * @property {number} goal target margin, percent of the price
 * @property {number} revenue expected monthly revenue
 * @property {Expense[]} expenses fixed monthly expenses (at most 200)
 * @property {number} [deliveryFee] default delivery fee of new orders (4 when absent)
 */

/** @typedef {'g' | 'kg' | 'ml' | 'l' | 'un' | 'h'} UnitCode */
/** @typedef {'g' | 'ml' | 'un' | 'h'} BaseUnit */
/** @typedef {'' | 'cash' | 'pix' | 'card'} PaymentCode */

/**
 * A raw material, packaging item or hour of work.
 * @typedef {object} Material
 * @property {string} id prefix `material`
 * @property {string} name
 * @property {number | null} quantity quantity bought, in `unit`
 * @property {UnitCode | null} unit unit of purchase
 * @property {BaseUnit} [useUnit] base unit of cost lines; required when `unit` is null
 * @property {number | null} total amount paid for `quantity`
 */

/**
 * @typedef {object} PreviousMeasure
 * @property {number} quantity the line's quantity before its material changed base unit
 * @property {BaseUnit} unit the base unit it was given in
 */

/**
 * A line of a recipe card or of a product's additional costs.
 * @typedef {object} CostLine
 * @property {string} materialId
 * @property {number | null} quantity per unit of product, in the material's base unit
 * @property {PreviousMeasure} [previousMeasure]
 */

/**
 * @typedef {object} Product
 * @property {string} id prefix `product`
 * @property {string} name unique among products after trimming and pt-BR lower-casing
 * @property {'direct' | 'recipe'} type bought for resale, or made from a recipe card
 * @property {number} price advertised price per unit (0 while unpriced)
 * @property {number | null} cost purchase cost per unit of a `direct` product
 * @property {number | null} [purchaseQuantity] units bought in the last purchase
 * @property {number | null} [purchaseTotal] amount paid for that purchase
 * @property {number} stock units in the stockroom
 * @property {number} shelf units on the shelf
 * @property {CostLine[]} recipe
 * @property {CostLine[]} [additionalCosts]
 * @property {boolean} [archived]
 */

/** @typedef {'stock' | 'shelf' | 'production'} Origin */

/**
 * One product of an order, with the values frozen when it was booked.
 * @typedef {object} SaleItem
 * @property {string} productId
 * @property {string} name
 * @property {number} quantity
 * @property {Origin} origin
 * @property {number} unitPrice
 * @property {number | null} unitCost
 */

/**
 * @typedef {object} ExtrasLine
 * @property {string} description trimmed, at most 300
 * @property {number} amount at most two decimals
 */

/**
 * What was charged on an order on top of its products.
 * @typedef {object} Extras
 * @property {string} description the non-empty line descriptions joined by "; ", cut to 300
 * @property {number} amount the sum of the line amounts
 * @property {ExtrasLine[]} [items]
 */

/**
 * A sale in any of its three forms: without products (`manual` true), an order
 * (`items` present) or the oldest single-item form (the SaleItem fields in the sale).
 * @typedef {object} Sale
 * @property {string} id prefix `order` or `sale`
 * @property {string} date
 * @property {number} total amount charged, rounded to centavos
 * @property {number} rate fees plus overhead, percent, frozen at booking
 * @property {number} goal margin goal, percent, frozen at booking
 * @property {number} quantity units sold
 * @property {Extras} [extras]
 * @property {PaymentCode} [paymentMethod]
 * @property {string} [customerName]
 * @property {boolean} [delivery]
 * @property {number} [deliveryFee]
 * @property {boolean} [manual]
 * @property {string} [description]
 * @property {SaleItem[]} [items]
 * @property {string} [productId]
 * @property {string} [name]
 * @property {Origin} [origin]
 * @property {number} [unitPrice]
 * @property {number | null} [unitCost]
 * @property {boolean} [isCredit] sold on credit to `customerId`
 * @property {string} [customerId]
 */

/**
 * A manual movement of the cash book.
 * @typedef {object} CashEntry
 * @property {string} id prefix `cash`
 * @property {string} date
 * @property {number} income
 * @property {number} outflow
 * @property {string} note
 * @property {PaymentCode} [paymentMethod]
 */

/**
 * @typedef {object} Customer
 * @property {string} id prefix `customer`
 * @property {string} name
 * @property {string | null} [phone]
 * @property {string | null} [note]
 * @property {boolean} [archived]
 */

/**
 * @typedef {object} Allocation
 * @property {string} saleId a sale of `sales` or `saleTrash`
 * @property {number} amount at most two decimals
 */

/**
 * Money received from a customer against credit sales.
 * @typedef {object} CreditPayment
 * @property {string} id prefix `receipt`
 * @property {string} customerId
 * @property {string} date
 * @property {number} amount at most two decimals
 * @property {'cash' | 'pix' | 'card'} method
 * @property {string | null} [note]
 * @property {boolean} [voided]
 * @property {Allocation[]} allocations
 */

/**
 * The complete data of one business.
 * @typedef {object} BusinessState
 * @property {1 | 2 | 3 | 4} version 4 when closed periods were archived
 * @property {import('./archive-manifest.js').ArchiveManifest} [archive] the archived years (version 4 only)
 * @property {Settings} settings
 * @property {Material[]} materials
 * @property {Product[]} products
 * @property {Sale[]} sales
 * @property {CashEntry[]} cash
 * @property {Material[]} [materialTrash]
 * @property {string[]} [productTrash]
 * @property {string[]} [recipeTrash]
 * @property {Sale[]} [saleTrash]
 * @property {CashEntry[]} [cashTrash]
 * @property {Customer[]} [customers]
 * @property {string[]} [customerTrash]
 * @property {CreditPayment[]} [creditPayments]
 */

export {};
