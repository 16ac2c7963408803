// The multi-zone tools: override panels, the zone settings list and the timeline.
export { OverridePicker, OverrideStrip, PromoteConfirm } from "./ZonePanels";
export { zoneDifference } from "./difference";
export { ZoneSettingsSection, type ZoneSettingsSectionProps } from "./ZoneSettingsSection";
export type { ZoneSettings } from "./zoneSettings";
export { ZoneTimeline, type ZoneTimelineProps } from "./ZoneTimeline";
