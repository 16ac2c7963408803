// The quick-add phrase table, shared by the tests and the benchmark. Every row
// gives the draft's title, start, end and location (null: none); all-day rows
// have dates for start and end (end exclusive). `more` holds further fields that
// must match: tz, attendees, the repeat rule.
// Clock 2026-12-30T10:00:00Z: Wednesday, 10:00 in London, 05:00 in New York,
// 19:00 in Tokyo.
export const NOW = "2026-12-30T10:00:00Z";
export const LONDON = "Europe/London";
export const NEW_YORK = "America/New_York";
export const TOKYO = "Asia/Tokyo";
export const HANA = "hana@partner.example";
export const PRIYA = "priya.natarajan@example.com";

const weekly = (days, interval = 1) => [
  `RRULE:FREQ=WEEKLY${interval > 1 ? `;INTERVAL=${interval}` : ""};BYDAY=${days}`,
];

// [text, zone, title, start, end, location, more]
// prettier-ignore
export const ENGLISH = [
  ["Lunch with Hana tomorrow 12:30 at Marunouchi", LONDON, "Lunch", "2026-12-31T12:30:00", "2026-12-31T13:00:00", "Marunouchi", { attendeeEmails: [HANA] }],
  ["lunch with Sam tomorrow 12:30", LONDON, "Lunch", "2026-12-31T12:30:00", "2026-12-31T13:00:00", null, { attendeeEmails: ["sam.rivera@example.net"] }],
  ["lunch with Zoe tomorrow 12:30", LONDON, "Lunch", "2026-12-31T12:30:00", "2026-12-31T13:00:00", null, { unresolvedAttendees: ["Zoe"] }],
  ["Dentist day after tomorrow 9am", LONDON, "Dentist", "2027-01-01T09:00:00", "2027-01-01T09:30:00", null],
  ["Call at 3", LONDON, "Call", "2026-12-30T15:00:00", "2026-12-30T15:30:00", null],
  ["Call at 9", LONDON, "Call", "2026-12-31T09:00:00", "2026-12-31T09:30:00", null],
  ["Call at 5:30", LONDON, "Call", "2026-12-30T17:30:00", "2026-12-30T18:00:00", null],
  ["Standup 3pm ET", LONDON, "Standup", "2026-12-30T15:00:00", "2026-12-30T15:30:00", null, { tz: NEW_YORK }],
  ["Call 3pm JST", LONDON, "Call", "2026-12-30T15:00:00", "2026-12-30T15:30:00", null, { tz: TOKYO }],
  ["Call 10am PT tomorrow", LONDON, "Call", "2026-12-31T10:00:00", "2026-12-31T10:30:00", null, { tz: "America/Los_Angeles" }],
  ["Offsite May 5-7", LONDON, "Offsite", "2027-05-05", "2027-05-08", null],
  ["Hackathon 5-7 May", LONDON, "Hackathon", "2027-05-05", "2027-05-08", null],
  ["Vacation Jan 11-15", LONDON, "Vacation", "2027-01-11", "2027-01-16", null],
  ["Offsite Jan 18 to 20", LONDON, "Offsite", "2027-01-18", "2027-01-21", null],
  ["Trip from Jan 10 to Jan 15", LONDON, "Trip", "2027-01-10", "2027-01-16", null],
  ["Holiday 30 Dec - 2 Jan", LONDON, "Holiday", "2026-12-30", "2027-01-03", null],
  ["Conference 3rd-5th March", LONDON, "Conference", "2027-03-03", "2027-03-06", null],
  ["Conference 2027-02-10", LONDON, "Conference", "2027-02-10", "2027-02-11", null],
  ["Dinner Jan 2 7pm", LONDON, "Dinner", "2027-01-02T19:00:00", "2027-01-02T19:30:00", null],
  ["Party 3 January", LONDON, "Party", "2027-01-03", "2027-01-04", null],
  ["Concert 2 Jan 2027 at 7:30pm", LONDON, "Concert", "2027-01-02T19:30:00", "2027-01-02T20:00:00", null],
  ["Quarterly planning March 3rd 2027 9am-12pm", LONDON, "Quarterly planning", "2027-03-03T09:00:00", "2027-03-03T12:00:00", null],
  ["Sync next Friday 10:00", LONDON, "Sync", "2027-01-08T10:00:00", "2027-01-08T10:30:00", null],
  ["Haircut next Tuesday 5pm", LONDON, "Haircut", "2027-01-05T17:00:00", "2027-01-05T17:30:00", null],
  ["Gym Friday 7am", LONDON, "Gym", "2027-01-01T07:00:00", "2027-01-01T07:30:00", null],
  ["Standup Mon 9:15", LONDON, "Standup", "2027-01-04T09:15:00", "2027-01-04T09:45:00", null],
  ["Standup Wednesday 9am", LONDON, "Standup", "2027-01-06T09:00:00", "2027-01-06T09:30:00", null], // today's 9am has passed
  ["Standup Wednesday 11am", LONDON, "Standup", "2026-12-30T11:00:00", "2026-12-30T11:30:00", null],
  ["Dentist Tuesday at 10am", LONDON, "Dentist", "2027-01-05T10:00:00", "2027-01-05T10:30:00", null],
  ["Drinks this Friday 6pm", LONDON, "Drinks", "2027-01-01T18:00:00", "2027-01-01T18:30:00", null],
  ["Dinner, Fri 7pm", LONDON, "Dinner", "2027-01-01T19:00:00", "2027-01-01T19:30:00", null],
  ["Flight Fri 8 Jan 7:45am", LONDON, "Flight", "2027-01-08T07:45:00", "2027-01-08T08:15:00", null],
  ["Coffee noon", LONDON, "Coffee", "2026-12-30T12:00:00", "2026-12-30T12:30:00", null],
  ["Coffee 10.30am tomorrow", LONDON, "Coffee", "2026-12-31T10:30:00", "2026-12-31T11:00:00", null],
  ["Lunch at noon on the 15th", LONDON, "Lunch", "2027-01-15T12:00:00", "2027-01-15T12:30:00", null],
  ["Meeting 2-3pm", LONDON, "Meeting", "2026-12-30T14:00:00", "2026-12-30T15:00:00", null],
  ["Call with Tom 4-4:30pm", LONDON, "Call", "2026-12-30T16:00:00", "2026-12-30T16:30:00", null, { attendeeEmails: ["tom.becker@example.com"] }],
  ["Workshop 13:00-16:30 tomorrow", LONDON, "Workshop", "2026-12-31T13:00:00", "2026-12-31T16:30:00", null],
  ["Workshop 9 to 5 on Friday", LONDON, "Workshop", "2027-01-01T09:00:00", "2027-01-01T17:00:00", null],
  ["Lunch 12-1 tomorrow", LONDON, "Lunch", "2026-12-31T12:00:00", "2026-12-31T13:00:00", null],
  ["Dinner for 2-3 people Friday 7pm", LONDON, "Dinner for 2-3 people", "2027-01-01T19:00:00", "2027-01-01T19:30:00", null],
  ["Talk from 3pm to 5pm tomorrow", LONDON, "Talk", "2026-12-31T15:00:00", "2026-12-31T17:00:00", null],
  ["Lunch 1pm-2pm tomorrow with Jordan", LONDON, "Lunch", "2026-12-31T13:00:00", "2026-12-31T14:00:00", null, { attendeeEmails: ["jordan.lee@example.com"] }],
  ["Parents evening Thursday 6-7pm", LONDON, "Parents evening", "2026-12-31T18:00:00", "2026-12-31T19:00:00", null],
  ["Party 9pm until midnight", LONDON, "Party", "2026-12-30T21:00:00", "2026-12-31T00:00:00", null],
  ["Planning tomorrow 9am for 90 minutes", LONDON, "Planning", "2026-12-31T09:00:00", "2026-12-31T10:30:00", null],
  ["Flight tomorrow 11pm for 2 hours", LONDON, "Flight", "2026-12-31T23:00:00", "2027-01-01T01:00:00", null],
  ["Workshop tomorrow 2pm for 2h30", LONDON, "Workshop", "2026-12-31T14:00:00", "2026-12-31T16:30:00", null],
  ["Meeting tomorrow 10am for an hour", LONDON, "Meeting", "2026-12-31T10:00:00", "2026-12-31T11:00:00", null],
  ["90-minute review Thursday 3pm", LONDON, "Review", "2026-12-31T15:00:00", "2026-12-31T16:30:00", null],
  ["Holiday all day tomorrow", LONDON, "Holiday", "2026-12-31", "2027-01-01", null],
  ["Meeting Jan 8 to discuss budget", LONDON, "Meeting to discuss budget", "2027-01-08", "2027-01-09", null],
  ["Talk tomorrow 3pm on AI safety", LONDON, "Talk on AI safety", "2026-12-31T15:00:00", "2026-12-31T15:30:00", null],
  ["Pay bills tomorrow", LONDON, "Pay bills", "2026-12-31", "2027-01-01", null],
  ["Weekend trip this weekend", LONDON, "Weekend trip", "2027-01-02", "2027-01-04", null],
  ["Party at midnight tomorrow", LONDON, "Party", "2026-12-31T00:00:00", "2026-12-31T00:30:00", null],
  ["Meet dana@partner.example tomorrow 4pm", LONDON, "Meet", "2026-12-31T16:00:00", "2026-12-31T16:30:00", null, { attendeeEmails: ["dana@partner.example"] }],
  ["Sync with Priya and Bob tomorrow 11am", LONDON, "Sync", "2026-12-31T11:00:00", "2026-12-31T11:30:00", null, { attendeeEmails: [PRIYA], unresolvedAttendees: ["Bob"] }],
  ["Drinks with Oliver Friday 6:30pm at The Crown", LONDON, "Drinks", "2027-01-01T18:30:00", "2027-01-01T19:00:00", "The Crown", { attendeeEmails: ["oliver.smith@example.co.uk"] }],
  ["Tea @ Blue Bottle tomorrow 3pm", LONDON, "Tea", "2026-12-31T15:00:00", "2026-12-31T15:30:00", "Blue Bottle"],
  ["Brunch Sunday 11am at The Wolseley", LONDON, "Brunch", "2027-01-03T11:00:00", "2027-01-03T11:30:00", "The Wolseley"],
  ["Date night Saturday 8pm @ Dishoom", LONDON, "Date night", "2027-01-02T20:00:00", "2027-01-02T20:30:00", "Dishoom"],
  ["Board meeting 2027-01-20 14:00-15:30 at HQ", LONDON, "Board meeting", "2027-01-20T14:00:00", "2027-01-20T15:30:00", "HQ"],
  ["Team dinner Dec 31 at 8pm", LONDON, "Team dinner", "2026-12-31T20:00:00", "2026-12-31T20:30:00", null],
  ["Sprint review Jan 14 at 2", LONDON, "Sprint review", "2027-01-14T14:00:00", "2027-01-14T14:30:00", null],
  ["Ｌｕｎｃｈ　明日　１２：３０", LONDON, "Lunch", "2026-12-31T12:30:00", "2026-12-31T13:00:00", null],
  // Offsets from now.
  ["Call Mum in 2 hours", LONDON, "Call Mum", "2026-12-30T12:00:00", "2026-12-30T12:30:00", null],
  ["Break in 30 minutes", LONDON, "Break", "2026-12-30T10:30:00", "2026-12-30T11:00:00", null],
  ["Standup in an hour", LONDON, "Standup", "2026-12-30T11:00:00", "2026-12-30T11:30:00", null],
  ["Check oven in half an hour", LONDON, "Check oven", "2026-12-30T10:30:00", "2026-12-30T11:00:00", null],
  ["Pick up parcel in three days", LONDON, "Pick up parcel", "2027-01-02", "2027-01-03", null],
  ["Follow up in a week", LONDON, "Follow up", "2027-01-06", "2027-01-07", null],
  ["Review in 2 weeks at 10am", LONDON, "Review", "2027-01-13T10:00:00", "2027-01-13T10:30:00", null],
  ["Meeting in 3 days at 2pm", LONDON, "Meeting", "2027-01-02T14:00:00", "2027-01-02T14:30:00", null],
  // Day first outside the United States, month first inside.
  ["Doctor 14/3 10:30", LONDON, "Doctor", "2027-03-14T10:30:00", "2027-03-14T11:00:00", null],
  ["Doctor 14 March 10:30", LONDON, "Doctor", "2027-03-14T10:30:00", "2027-03-14T11:00:00", null],
  ["Doctor 3/14 10:30", NEW_YORK, "Doctor", "2027-03-14T10:30:00", "2027-03-14T11:00:00", null],
  ["Dentist 4/3 9am", LONDON, "Dentist", "2027-03-04T09:00:00", "2027-03-04T09:30:00", null],
  ["Dentist 4/3 9am", NEW_YORK, "Dentist", "2027-04-03T09:00:00", "2027-04-03T09:30:00", null],
  ["Dentist 12/1 at 9:30am", LONDON, "Dentist", "2027-01-12T09:30:00", "2027-01-12T10:00:00", null],
  ["Dentist 12/1 at 9:30am", NEW_YORK, "Dentist", "2027-12-01T09:30:00", "2027-12-01T10:00:00", null],
  ["Review 1/4 2pm", LONDON, "Review", "2027-04-01T14:00:00", "2027-04-01T14:30:00", null],
  ["Interview 14.3. 11:00", LONDON, "Interview", "2027-03-14T11:00:00", "2027-03-14T11:30:00", null],
  ["Exam 20/01/2027 9:00", LONDON, "Exam", "2027-01-20T09:00:00", "2027-01-20T09:30:00", null],
  // Parts of the day.
  ["Run tomorrow morning at 8", LONDON, "Run", "2026-12-31T08:00:00", "2026-12-31T08:30:00", null],
  ["Dinner tonight", LONDON, "Dinner", "2026-12-30T19:00:00", "2026-12-30T19:30:00", null],
  ["Dinner tonight at 8", LONDON, "Dinner", "2026-12-30T20:00:00", "2026-12-30T20:30:00", null],
  ["Call tomorrow afternoon", LONDON, "Call", "2026-12-31T14:00:00", "2026-12-31T14:30:00", null],
  ["Drinks Friday evening at 7:30", LONDON, "Drinks", "2027-01-01T19:30:00", "2027-01-01T20:00:00", null],
  // Repeats.
  ["Gym every Monday 7am", LONDON, "Gym", "2027-01-04T07:00:00", "2027-01-04T07:30:00", null, { recurrence: weekly("MO") }],
  ["Team sync every other week Tuesday 10am", LONDON, "Team sync", "2027-01-05T10:00:00", "2027-01-05T10:30:00", null, { recurrence: weekly("TU", 2) }],
  ["Standup every weekday 9:30", LONDON, "Standup", "2026-12-31T09:30:00", "2026-12-31T10:00:00", null, { recurrence: weekly("MO,TU,WE,TH,FR") }],
  ["Yoga every Mon and Wed 6pm", LONDON, "Yoga", "2026-12-30T18:00:00", "2026-12-30T18:30:00", null, { recurrence: weekly("MO,WE") }],
  ["Book club every first Tuesday 7pm", LONDON, "Book club", "2027-01-05T19:00:00", "2027-01-05T19:30:00", null, { recurrence: ["RRULE:FREQ=MONTHLY;BYDAY=1TU"] }],
  ["Payroll the last Friday of every month", LONDON, "Payroll", "2027-01-29", "2027-01-30", null, { recurrence: ["RRULE:FREQ=MONTHLY;BYDAY=-1FR"] }],
  ["Rent every month on the 1st", LONDON, "Rent", "2027-01-01", "2027-01-02", null, { recurrence: ["RRULE:FREQ=MONTHLY"] }],
  ["Run every morning at 7", LONDON, "Run", "2026-12-31T07:00:00", "2026-12-31T07:30:00", null, { recurrence: ["RRULE:FREQ=DAILY"] }],
  ["Water plants every day 8am", LONDON, "Water plants", "2026-12-31T08:00:00", "2026-12-31T08:30:00", null, { recurrence: ["RRULE:FREQ=DAILY"] }],
];

// prettier-ignore
export const JAPANESE = [
  ["明日12時にハナさんとランチ", TOKYO, "ランチ", "2026-12-31T12:00:00", "2026-12-31T12:30:00", null, { unresolvedAttendees: ["ハナ"] }],
  ["明日 11時 田中さんと打ち合わせ", TOKYO, "打ち合わせ", "2026-12-31T11:00:00", "2026-12-31T11:30:00", null, { attendeeEmails: ["yuki.tanaka@example.jp"] }],
  ["明日 18時 ハナさんと食事 銀座で", TOKYO, "食事", "2026-12-31T18:00:00", "2026-12-31T18:30:00", "銀座", { unresolvedAttendees: ["ハナ"] }],
  ["来週金曜 午後3時半 打ち合わせ", TOKYO, "打ち合わせ", "2027-01-08T15:30:00", "2027-01-08T16:00:00", null],
  ["5月5日〜7日 旅行", TOKYO, "旅行", "2027-05-05", "2027-05-08", null],
  ["1月5日〜1月7日 出張", TOKYO, "出張", "2027-01-05", "2027-01-08", null],
  ["1月10日 10時〜11時 会議", TOKYO, "会議", "2027-01-10T10:00:00", "2027-01-10T11:00:00", null],
  ["今日 午後8時 歯医者", TOKYO, "歯医者", "2026-12-30T20:00:00", "2026-12-30T20:30:00", null],
  ["明後日 終日 休み", TOKYO, "休み", "2027-01-01", "2027-01-02", null],
  ["明日 終日 研修", TOKYO, "研修", "2026-12-31", "2027-01-01", null],
  ["来週水曜 終日 休暇", TOKYO, "休暇", "2027-01-06", "2027-01-07", null],
  ["金曜日 9時 ミーティング", TOKYO, "ミーティング", "2027-01-01T09:00:00", "2027-01-01T09:30:00", null],
  ["(金) 13時 会議", TOKYO, "会議", "2027-01-01T13:00:00", "2027-01-01T13:30:00", null],
  ["今週の金曜日 ランチ 12時", TOKYO, "ランチ", "2027-01-01T12:00:00", "2027-01-01T12:30:00", null],
  ["来週の月曜日 9時 朝礼", TOKYO, "朝礼", "2027-01-04T09:00:00", "2027-01-04T09:30:00", null],
  ["再来週の火曜 10時 面談", TOKYO, "面談", "2027-01-12T10:00:00", "2027-01-12T10:30:00", null],
  ["渋谷で飲み会 明日19時", TOKYO, "飲み会", "2026-12-31T19:00:00", "2026-12-31T19:30:00", "渋谷"],
  ["金曜 18時 新宿で送別会", TOKYO, "送別会", "2027-01-01T18:00:00", "2027-01-01T18:30:00", "新宿"],
  ["明日 10時 本社にて打ち合わせ", TOKYO, "打ち合わせ", "2026-12-31T10:00:00", "2026-12-31T10:30:00", "本社"],
  ["明日 10時 JST 面談", LONDON, "面談", "2026-12-31T10:00:00", "2026-12-31T10:30:00", null, { tz: TOKYO }],
  ["明日 15:00 2時間 ワークショップ", TOKYO, "ワークショップ", "2026-12-31T15:00:00", "2026-12-31T17:00:00", null],
  ["明日 9時30分 面接 45分", TOKYO, "面接", "2026-12-31T09:30:00", "2026-12-31T10:15:00", null],
  ["正午 ランチ", TOKYO, "ランチ", "2026-12-31T12:00:00", "2026-12-31T12:30:00", null],
  ["来月5日 14時 面談", TOKYO, "面談", "2027-01-05T14:00:00", "2027-01-05T14:30:00", null],
  ["今月31日 締め切り", TOKYO, "締め切り", "2026-12-31", "2027-01-01", null],
  ["12月31日 大掃除", TOKYO, "大掃除", "2026-12-31", "2027-01-01", null],
  ["2027年1月20日 14時 面接", TOKYO, "面接", "2027-01-20T14:00:00", "2027-01-20T14:30:00", null],
  ["2027/1/25 健康診断", TOKYO, "健康診断", "2027-01-25", "2027-01-26", null],
  ["1/15 13:00 歯医者", TOKYO, "歯医者", "2027-01-15T13:00:00", "2027-01-15T13:30:00", null],
  ["あした3時 歯医者", TOKYO, "歯医者", "2026-12-31T15:00:00", "2026-12-31T15:30:00", null],
  ["水曜 15:30〜 面談", TOKYO, "面談", "2027-01-06T15:30:00", "2027-01-06T16:00:00", null],
  ["1月9日 午前中 点検", TOKYO, "点検", "2027-01-09T09:00:00", "2027-01-09T09:30:00", null],
  ["午前10時 電話", TOKYO, "電話", "2026-12-31T10:00:00", "2026-12-31T10:30:00", null],
  ["午後9時 電話", TOKYO, "電話", "2026-12-30T21:00:00", "2026-12-30T21:30:00", null],
  ["明日の午後3時から会議", TOKYO, "会議", "2026-12-31T15:00:00", "2026-12-31T15:30:00", null],
  ["1月8日（金）10時 打ち合わせ", TOKYO, "打ち合わせ", "2027-01-08T10:00:00", "2027-01-08T10:30:00", null],
  ["15時〜16時 打ち合わせ 明日", TOKYO, "打ち合わせ", "2026-12-31T15:00:00", "2026-12-31T16:00:00", null],
  ["明日 15時から17時まで 研修", TOKYO, "研修", "2026-12-31T15:00:00", "2026-12-31T17:00:00", null],
  ["明日 13時〜14時30分 会議", TOKYO, "会議", "2026-12-31T13:00:00", "2026-12-31T14:30:00", null],
  ["明日 午前9時〜午前10時 朝会", TOKYO, "朝会", "2026-12-31T09:00:00", "2026-12-31T10:00:00", null],
  ["午後3時〜5時 セミナー 1月12日", TOKYO, "セミナー", "2027-01-12T15:00:00", "2027-01-12T17:00:00", null],
  ["12月31日 20時〜 カウントダウン", TOKYO, "カウントダウン", "2026-12-31T20:00:00", "2026-12-31T20:30:00", null],
  // Evenings and mornings.
  ["今夜 飲み会", TOKYO, "飲み会", "2026-12-30T19:00:00", "2026-12-30T19:30:00", null],
  ["今夜8時 飲み会", TOKYO, "飲み会", "2026-12-30T20:00:00", "2026-12-30T20:30:00", null],
  ["今晩9時 電話", TOKYO, "電話", "2026-12-30T21:00:00", "2026-12-30T21:30:00", null],
  ["夜8時 夕食", TOKYO, "夕食", "2026-12-30T20:00:00", "2026-12-30T20:30:00", null],
  ["明日 夜7時 ディナー", TOKYO, "ディナー", "2026-12-31T19:00:00", "2026-12-31T19:30:00", null],
  ["明日の朝9時 ジョギング", TOKYO, "ジョギング", "2026-12-31T09:00:00", "2026-12-31T09:30:00", null],
  // Offsets from now.
  ["2時間後 会議", TOKYO, "会議", "2026-12-30T21:00:00", "2026-12-30T21:30:00", null],
  ["30分後 電話", TOKYO, "電話", "2026-12-30T19:30:00", "2026-12-30T20:00:00", null],
  ["1時間半後 打ち合わせ", TOKYO, "打ち合わせ", "2026-12-30T20:30:00", "2026-12-30T21:00:00", null],
  ["3日後 締め切り", TOKYO, "締め切り", "2027-01-02", "2027-01-03", null],
  // Repeats.
  ["毎週月曜 10時 定例", TOKYO, "定例", "2027-01-04T10:00:00", "2027-01-04T10:30:00", null, { recurrence: weekly("MO") }],
  ["毎週火曜と木曜 8時 ジム", TOKYO, "ジム", "2026-12-31T08:00:00", "2026-12-31T08:30:00", null, { recurrence: weekly("TU,TH") }],
  ["隔週水曜 18時 1on1", TOKYO, "1on1", "2027-01-06T18:00:00", "2027-01-06T18:30:00", null, { recurrence: weekly("WE", 2) }],
  ["毎月第2火曜 19時 読書会", TOKYO, "読書会", "2027-01-12T19:00:00", "2027-01-12T19:30:00", null, { recurrence: ["RRULE:FREQ=MONTHLY;BYDAY=2TU"] }],
  ["毎日 7時 ジョギング", TOKYO, "ジョギング", "2026-12-31T07:00:00", "2026-12-31T07:30:00", null, { recurrence: ["RRULE:FREQ=DAILY"] }],
  ["毎朝7時 ジョギング", TOKYO, "ジョギング", "2026-12-31T07:00:00", "2026-12-31T07:30:00", null, { recurrence: ["RRULE:FREQ=DAILY"] }],
  ["毎晩9時 日記", TOKYO, "日記", "2026-12-30T21:00:00", "2026-12-30T21:30:00", null, { recurrence: ["RRULE:FREQ=DAILY"] }],
  ["毎月15日 家賃", TOKYO, "家賃", "2027-01-15", "2027-01-16", null, { recurrence: ["RRULE:FREQ=MONTHLY"] }],
];

// Each row as the request and the fields its draft must have.
export function expectation(
  [text, tz, title, start, end, location, more = {}],
  lang,
) {
  const want = {
    title,
    allDay: start.length === 10,
    start,
    end,
    tz,
    location: location ?? undefined,
    attendeeEmails: undefined,
    unresolvedAttendees: undefined,
    recurrence: undefined,
    ...more,
  };
  return { body: { text, tz, lang }, want };
}

export const PHRASES = [
  ...ENGLISH.map((row) => ({ lang: "en", ...expectation(row, "en") })),
  ...JAPANESE.map((row) => ({ lang: "ja", ...expectation(row, "ja") })),
];

// The fields of `draft` that differ from the row's expectation.
export function differences(draft, want) {
  const out = [];
  for (const [key, value] of Object.entries(want)) {
    if (JSON.stringify(draft[key]) !== JSON.stringify(value)) {
      out.push(
        `${key} = ${JSON.stringify(draft[key])}, want ${JSON.stringify(value)}`,
      );
    }
  }
  return out;
}
