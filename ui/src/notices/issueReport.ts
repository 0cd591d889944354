// The issue report the About panel opens: the tracker's new-issue page with a body to fill in.
import { productVersion } from '../shared/version';

// Written into the page by its build (the issue tracker address is a build setting).
declare const __ZELVO_ISSUE_TRACKER__: string;

export const issueTrackerAddress: string = __ZELVO_ISSUE_TRACKER__;
export const pageVersion: string = productVersion;

/** The pre-filled body: two bold headings with room below each, a rule and the version. */
export function issueBody(version: string = pageVersion): string {
  return ['**What happened**', '', '', '**What you expected**', '', '', '---', 'App version: ' + version].join('\n');
}

/** The new-issue page with the body encoded as one URI component. */
export function issueReportUrl(address: string = issueTrackerAddress, version: string = pageVersion): string {
  return address + '/new?body=' + encodeURIComponent(issueBody(version));
}
