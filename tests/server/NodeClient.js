// One GET through Node's strict HTTP parser, by http.get or by the global
// fetch. Prints "status N" and then the answer's header fields as
// "name: value", names in lower case, sorted; writes the body into BODY.
// On failure prints "error CODE message" and exits with 1.
// Usage: node NodeClient.js http|fetch URL BODY [RANGE]
'use strict';
const fs = require('fs');
const http = require('http');

const [api, url, bodyPath, range] = process.argv.slice(2);
const headers = range ? { Range: range } : {};

function done(status, fields, body) {
    let text = 'status ' + status + '\n';
    for (const [name, value] of fields.sort((a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0)))
        text += name + ': ' + value + '\n';
    fs.writeFileSync(bodyPath, body);
    process.stdout.write(text);
}

function failed(error) {
    // fetch wraps the parser's error in its cause.
    const cause = error.cause || error;
    process.stdout.write('error ' + (cause.code || error.name) + ' ' + cause.message + '\n');
    process.exit(1);
}

// A server that never ends its answer must not hold the test.
setTimeout(() => failed(new Error('no answer within 10 s')), 10000).unref();

if (api === 'http') {
    http.get(url, { headers, agent: false }, (response) => {
        const chunks = [];
        response.on('data', (chunk) => chunks.push(chunk));
        response.on('end', () =>
            done(response.statusCode, Object.entries(response.headers), Buffer.concat(chunks)));
        response.on('error', failed);
    }).on('error', failed);
} else if (api === 'fetch') {
    fetch(url, { headers })
        .then(async (response) => {
            const body = Buffer.from(await response.arrayBuffer());
            done(response.status, [...response.headers], body);
        })
        .catch(failed);
} else {
    failed(new Error('unknown api ' + api));
}
