// Calls the interop CGI program through its WSDL with the npm "soap" client:
// the echo must come back with the text outside ASCII intact, the raising
// operation as a SOAP fault. The envelopes of both directions are saved.
'use strict';
const fs = require('fs');
const path = require('path');
const soap = require('soap');

async function main() {
  const [wsdlUrl, outDir] = process.argv.slice(2);
  const client = await soap.createClientAsync(wsdlUrl);
  const text = 'Número ação';
  const [result, rawResponse, , rawRequest] = await client.EchoAsync({ text });
  fs.writeFileSync(path.join(outDir, 'node-echo-request.xml'), rawRequest);
  fs.writeFileSync(path.join(outDir, 'node-echo-response.xml'), rawResponse);
  const expected = 'Ação: Número ação (11)';
  // The client keeps the return's xsi:type beside its text.
  const answer = result && result.return && typeof result.return === 'object' ? result.return.$value : result && result.return;
  if (answer !== expected)
    throw new Error(`echo answered ${JSON.stringify(result)}, expected ${JSON.stringify(expected)}`);
  console.log('node echo: ok');

  let fault = null;
  try {
    await client.FailAsync({ text: 'ação' });
  } catch (err) {
    fault = err;
  }
  if (!fault || !fault.root)
    throw new Error(`the raising operation gave no SOAP fault: ${fault}`);
  fs.writeFileSync(path.join(outDir, 'node-fail-response.xml'), fault.body);
  const detail = fault.root.Envelope.Body.Fault;
  if (detail.faultcode !== 'SOAP-ENV:Server' || detail.faultstring !== 'Falha na ação: ação')
    throw new Error(`unexpected fault ${JSON.stringify(detail)}`);
  if (fault.response.status !== 500)
    throw new Error(`fault came with status ${fault.response.status}`);
  console.log('node fault: ok');
}

main().catch((err) => {
  console.error(`node client: ${err.stack || err}`);
  process.exit(1);
});
