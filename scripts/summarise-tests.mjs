// Adds up JUnit XML reports of every test runner into one closing line.
import fs from 'node:fs';
import path from 'node:path';

const totals = { passed: 0, failed: 0, skipped: 0 };
for (const file of process.argv.slice(2)) {
  const xml = fs.readFileSync(file, 'utf8');
  const counts = { passed: 0, failed: 0, skipped: 0 };
  for (const [, attributes, body = ''] of xml.matchAll(/<testcase\b([^>]*?)(?:\/>|>([\s\S]*?)<\/testcase>)/g)) {
    const skippedByStatus = /\bstatus="(?:notrun|disabled|skipped)"/.test(attributes);
    if (skippedByStatus || /<skipped\b/.test(body)) counts.skipped += 1;
    else if (/<(?:failure|error)\b/.test(body)) counts.failed += 1;
    else counts.passed += 1;
  }
  console.log(
    `${path.basename(file, '.xml')}: ${counts.passed} passed, ${counts.failed} failed, ${counts.skipped} skipped`,
  );
  for (const key of Object.keys(totals)) totals[key] += counts[key];
}
console.log(`Total: ${totals.passed} passed, ${totals.failed} failed, ${totals.skipped} skipped`);
process.exit(totals.failed > 0 || totals.passed === 0 ? 1 : 0);
