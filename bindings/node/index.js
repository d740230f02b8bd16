'use strict';
// Velquin from Node: drive the payment terminal through libvelquin's C API (docs/node.md).
//
//   const { Terminal } = require('velquin');
//   const terminal = new Terminal({ comm: 'TCP', ip: '127.0.0.1', port: 10009, timeout: 60000 });
//   const result = await terminal.payment({ tender: 'CREDIT', trans: 'SALE', amount: 100 });
//   result.approved, result.response.ResultCode

module.exports = require('./lib/terminal');
