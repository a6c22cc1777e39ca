// Loads the built plug-in from the directory the test runner names.
'use strict';
const path = require('node:path');

const dir = process.env.STV_ADDON_DIR;
if (!dir) {
  throw new Error('STV_ADDON_DIR must name the directory holding kestrin_addon.node');
}
module.exports = require(path.join(dir, 'kestrin_addon.node'));
