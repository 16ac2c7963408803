import { configure } from "@testing-library/dom";

// findBy… and waitFor give up after one second by default, which a loaded two-core
// machine can take to render the whole client once. They end as soon as what they
// wait for shows, so a longer limit costs a fast machine nothing.
configure({ asyncUtilTimeout: 15_000 });
