// Calendar arithmetic of the client: dates, ranges, zones, clocks, zone search
// and day phases. Every value crosses this boundary as ISO text.
export type { ClockFormat, Instant, IsoDate, Locale, WallClock, Zone, ZonedTime } from "./values";
export { isValidDate, isValidZone } from "./values";
export {
  addDays,
  addMonths,
  isoWeekNumber,
  monthGridDates,
  monthStartOf,
  weekDates,
  weekdayIndex,
  weekStartOf,
} from "./dates";
export {
  convertToZones,
  dateInZone,
  hourMarksInZone,
  isDaytime,
  journalDate,
  minutesInZone,
  zonedFromInstant,
  zonedFromWall,
  zoneOffsetMinutes,
  type ZoneConversion,
} from "./zoned";
export { allDayIndices, splitAcrossDays, type DaySegment } from "./segments";
export {
  inViewRange,
  isViewKind,
  stepAnchor,
  viewRange,
  VIEW_KINDS,
  type ViewKind,
  type ViewRange,
} from "./viewRange";
export { cachedDateFormatter } from "./formatterCache";
export {
  clockFormatter,
  clockInZone,
  formatClock,
  formatClockRange,
  hourLabel,
  rangeSeparator,
  weekdayShort,
  weekRangeLabel,
  type Lookup,
} from "./clock";
export {
  foldText,
  formatUtcOffset,
  zoneAbbreviations,
  zoneAliases,
  zoneCity,
  zoneLabel,
} from "./zoneNames";
export {
  cityTable,
  expandCityTable,
  foldedCityIndex,
  foldedCityName,
  scanCities,
  type City,
  type FoldedCities,
} from "./cities";
export {
  parseOffsetQuery,
  searchZones,
  supportedZones,
  type ZoneMatch,
  type ZoneSearchOptions,
} from "./zoneSearch";
export {
  dayPhase,
  solarDay,
  solarDayForZone,
  zoneCoordinates,
  type DayPhase,
  type SolarDay,
} from "./solar";
export { moveZone } from "./moveZone";
export {
  countsForWeek,
  isEmptyWeek,
  reviewPrompt,
  weekSummary,
  type ReviewPrompt,
  type WeekAnnotation,
  type WeekCompletion,
  type WeekDaySummary,
  type WeekEvent,
  type WeekInput,
  type WeekSummary,
} from "./review";
export { autoDeclineModeFor, isWritableRole, type AutoDeclineMode } from "./roles";
