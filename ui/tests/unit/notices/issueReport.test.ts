import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { issueBody, issueReportUrl, issueTrackerAddress, pageVersion } from '../../../src/notices/issueReport';
import { productVersion } from '../../../src/shared/version';

const address = 'https://issues.example.org/zelvo';

describe('the issue report address', () => {
  it('opens the new-issue page with the body pre-filled and encoded', () => {
    expect(issueBody('0.4.8')).toBe('**What happened**\n\n\n**What you expected**\n\n\n---\nApp version: 0.4.8');
    expect(issueReportUrl(address, '0.4.8')).toBe(
      'https://issues.example.org/zelvo/new?body=' +
        '**What%20happened**%0A%0A%0A**What%20you%20expected**%0A%0A%0A---%0AApp%20version%3A%200.4.8',
    );
  });

  // The version is the only free text in the body: what each kind of character becomes.
  it.each([
    ['letters, digits and the unreserved marks stay', "aZ09-_.!~*'()", "aZ09-_.!~*'()"],
    ['a space and a line feed', 'a b\nc', 'a%20b%0Ac'],
    ['what would end or split the query', '&=#?/+;,:@$', '%26%3D%23%3F%2F%2B%3B%2C%3A%40%24'],
    ['a percent sign, quotes and brackets', '%"<>[]{}|\\^`', '%25%22%3C%3E%5B%5D%7B%7D%7C%5C%5E%60'],
    ['two-, three- and four-byte UTF-8', 'ü€🐢', '%C3%BC%E2%82%AC%F0%9F%90%A2'],
    ['a tab and a carriage return', '\t\r', '%09%0D'],
  ])('%s', (_, version, encoded) => {
    const url = issueReportUrl(address, version);
    const prefix = address + '/new?body=' + encodeURIComponent(issueBody(''));
    expect(url.startsWith(prefix)).toBe(true);
    expect(url.slice(prefix.length)).toBe(encoded);
    // Nothing outside the unreserved set is left bare, and the tracker reads back the body as written.
    expect(url.slice((address + '/new?body=').length)).toMatch(/^[A-Za-z0-9\-_.!~*'()%]*$/);
    expect(decodeURIComponent(new URL(url).search.slice('?body='.length))).toBe(issueBody(version));
  });

  it('is built from the build settings by default', () => {
    expect(pageVersion).toBe(productVersion);
    // Without the setting handed in, the page gets the same default as the native build's.
    const cmake = readFileSync(join(process.cwd(), '..', 'src', 'shell', 'CMakeLists.txt'), 'utf8');
    const fallback = /set\(ZELVO_ISSUE_TRACKER_ADDRESS "([^"]+)" CACHE STRING/.exec(cmake)?.[1];
    expect(fallback).toBe(address);
    expect(issueTrackerAddress).toBe(process.env.ZELVO_ISSUE_TRACKER_ADDRESS || fallback);
    expect(issueTrackerAddress).toMatch(/^https?:\/\/[^/]+(\/.*[^/])?$/);
    expect(issueReportUrl()).toBe(issueReportUrl(issueTrackerAddress, productVersion));
    expect(issueReportUrl()).toContain('App%20version%3A%20' + productVersion);
  });
});
