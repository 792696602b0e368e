// Bracket labels whose words follow a parameter (the delay's "Wow/Flutter" bracket reads
// its mode's word). The rail table is frozen and shared by every build, so a cluster's live
// label is kept here under one of its member ids: the rail builder prints
// `clusterLabel(cluster)` and hands each built legend to `noteClusterLegend`, so that a
// later change of the word reaches the next build and the built bracket alike.

import { setText } from '../util/dom.js';

const labels = new Map(); // member id -> label
const legends = new Map(); // member id -> the built legend element

// The label to print for a rail table cluster {label, ids}.
export function clusterLabel(cluster) {
  for (const id of cluster.ids) if (labels.has(id)) return labels.get(id);
  return cluster.label;
}

// Records the built legend of `cluster`; a build replaces the previous build's legends.
export function noteClusterLegend(cluster, el) {
  for (const id of cluster.ids) legends.set(id, el);
}

// The cluster holding `memberId` is now labelled `label`, in the table and on its built
// legend when there is one.
export function setClusterLabel(memberId, label) {
  labels.set(memberId, label);
  setText(legends.get(memberId), label);
}
