// Calls the report server through its WSDL with the npm "soap" client: a
// request that succeeds (its link is printed for the script to fetch), one
// with a wrong password (the exact rejection text) and one with a refused
// extension (a SOAP fault naming it). The envelopes are saved.
// Usage: node service_client.js WSDL_URL OUTDIR OK BAD_PASSWORD BAD_EXTENSION
'use strict';
const fs = require('fs');
const path = require('path');
const soap = require('soap');

const REJECTION = '<title>Vellix Report Tool by Kalvo SOFTWARE</tile> <HTML>  <font face="verdana" ' +
  'color="red"><center><h1>User or Password not accepted<h1></center></font></HTML>';

function text(result) {
  const r = result && result.return;
  return r && typeof r === 'object' ? r.$value : r;
}

async function main() {
  const [wsdlUrl, outDir, ok, badPassword, badExtension] = process.argv.slice(2);
  const client = await soap.createClientAsync(wsdlUrl);

  const [result, rawResponse, , rawRequest] = await client.VlxFileAsync({ sSource: ok });
  fs.writeFileSync(path.join(outDir, 'node-ok-request.xml'), rawRequest);
  fs.writeFileSync(path.join(outDir, 'node-ok-response.xml'), rawResponse);
  const m = /^<html><meta http-equiv="refresh" content="1;URL=([^"]*)"><\/html>$/.exec(text(result));
  if (!m)
    throw new Error(`the success answer is ${JSON.stringify(result)}`);
  console.log(m[1]);

  const [rejected, rejectedRaw] = await client.VlxFileAsync({ sSource: badPassword });
  fs.writeFileSync(path.join(outDir, 'node-reject-response.xml'), rejectedRaw);
  if (text(rejected) !== REJECTION)
    throw new Error(`a wrong password answered ${JSON.stringify(rejected)}`);

  let fault = null;
  try {
    await client.VlxFileAsync({ sSource: badExtension });
  } catch (err) {
    fault = err;
  }
  if (!fault || !fault.root)
    throw new Error(`a refused extension gave no SOAP fault: ${fault}`);
  fs.writeFileSync(path.join(outDir, 'node-fault-response.xml'), fault.body);
  const detail = fault.root.Envelope.Body.Fault;
  if (detail.faultcode !== 'SOAP-ENV:Server' || !detail.faultstring.includes('.p/x'))
    throw new Error(`unexpected fault ${JSON.stringify(detail)}`);
}

main().catch((err) => {
  console.error(`node service client: ${err.stack || err}`);
  process.exit(1);
});
