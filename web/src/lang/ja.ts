import type { en, MessageKey } from "./en";
import { indexed, type SameKind } from "./types";

const WEEKDAY_CHARS = ["月", "火", "水", "木", "金", "土", "日"] as const;

// Japanese dictionary. Typed against the English one, so a key missing on either side, or an entry
// that is text in one language and a function in the other, fails to compile.
export const ja: { [K in MessageKey]: SameKind<(typeof en)[K]> } = {
  // settings
  "settings.title": "設定",
  "settings.tab.accounts": "アカウント",
  "settings.tab.connections": "連携",
  "settings.tab.timezones": "カレンダー",
  "settings.tab.premium": "プレミアム",
  "settings.tab.shortcuts": "ショートカット",
  "settings.tab.developer": "開発者",
  "settings.tab.about": "情報",
  "settings.accounts.anchored": (email) =>
    `Ferrowin アカウントは <1>${email}</1> に紐づいています。ここに接続したどの Google アカウントでサインインしても、同じスペースが開きます。`,
  "settings.accounts.anchorFallback": "Google アカウント",
  "settings.accounts.namePlaceholder": "アカウント名（例: メイン、仕事）",
  "settings.accounts.nameAria": (email) => `${email} の名前`,
  "settings.accounts.primary": "メイン",
  "settings.accounts.reauth": "アクセスの期限切れ。再接続",
  "settings.accounts.makePrimary": "メインにする",
  "settings.accounts.disconnect": "接続を解除",
  "settings.accounts.disconnectConfirm": (email) =>
    `${email} の接続を解除しますか？カレンダーは Ferrowin から外れますが、記録した内容は残ります。`,
  "settings.accounts.connectAnother": "+ 別の Google アカウントを接続",
  "settings.accounts.syncDegraded":
    "Google がリクエストを制限しているため、更新が数分遅れることがあります",
  "settings.accounts.syncPush": "カレンダーは Google のプッシュ通知で常に最新の状態です",
  "settings.accounts.syncLocal": "カレンダーはローカルサービスからの変更通知で常に最新の状態です",
  "settings.accounts.syncPoll": "カレンダーは数分ごとに自動で更新されます",
  "settings.accounts.lastSynced": (status) => ` · 最終同期 ${status}`,
  "settings.accounts.thisDevice": "このデバイス",
  "settings.accounts.signOutDesc":
    "サインアウトしても終了するのはこのセッションだけで、アカウントの接続はそのままです。",
  "settings.accounts.signOut": "サインアウト",
  "settings.accounts.signOutUnsaved": "サインアウトして、編集中の予定を破棄しますか？",
  "settings.connectLink.summary":
    "そのアカウントに別のブラウザプロファイルでサインインしていますか？",
  "settings.connectLink.note":
    "そのアカウントでサインインしている Chrome プロファイル（Ferrowin にサインイン済みのものは除く）でリンクを開き、このページを再読み込みしてください。リンクの有効期限は10分です。他の人と共有しないでください。",
  "settings.connectLink.urlAria": "サインインリンク",
  "settings.connectLink.copy": "コピー",
  "settings.connectLink.copied": "コピーしました",
  "settings.connectLink.generate": "サインインリンクを作成",
  "settings.connectLink.generating": "作成中…",
  "settings.connectLink.error": "リンクを作成できませんでした。もう一度お試しください。",
  "settings.connections.caption":
    "連携したサービスの記録はカレンダーのログに加わり、完了したことが一日の一部として表示されます。接続を解除しても、記録済みの内容は残ります。",
  "settings.connections.accessExpired": "アクセスの期限切れ",
  "settings.connections.notConnected": "未接続",
  "settings.connections.enable": "有効にする",
  "settings.connections.connectTickTick": "TickTick を接続",
  "settings.connections.reconnect": "再接続",
  "settings.connections.allowCompleting": "タスクの完了を許可",
  "settings.duration.title": "予定のデフォルトの長さ",
  "settings.duration.caption":
    "グリッドで範囲をドラッグせずに予定を作成したときの、最初の長さです。",
  "settings.duration.min": (minutes) => `${minutes}分`,
  "settings.duration.hr": (hours, minutes) =>
    minutes === 0 ? `${hours}時間` : `${hours}時間${minutes}分`,
  "settings.appearance.title": "外観",
  "settings.appearance.caption": "ライト、ダーク、またはシステムに合わせます。このデバイスのみ。",
  "settings.systemDefault": "システム",
  "settings.appearance.light": "ライト",
  "settings.appearance.dark": "ダーク",
  "settings.language.title": "言語",
  "settings.language.caption": "メニュー、日付、AI が書く文章に適用されます。このデバイスのみ。",
  "settings.timeFormat.title": "時刻の表示形式",
  "settings.timeFormat.caption": "カレンダー全体での時刻の表し方です。",
  "settings.timeFormat.ampm": "午前/午後",
  "settings.timeFormat.24h": "24時間",
  "settings.nudge.title": "予定前の通知",
  "settings.nudge.caption":
    "Ferrowin は Google カレンダーのリマインダーの代わりにこのルールだけを使うため、他の人が設定した通知がここに届くことはありません。Google の各アプリはそれぞれの設定に従います。",
  "settings.nudge.delivery": "Ferrowin のデスクトップアプリから通知します。",
  "settings.nudge.switch": "通知",
  "settings.nudge.timing": "タイミング",
  "settings.nudge.atStart": "開始時",
  "settings.nudge.minBefore": (minutes) => `${minutes}分前`,
  "settings.reminders.title": "デフォルトの通知",
  "settings.reminders.caption":
    "このカレンダーで、個別の通知がない予定に使われます。情報用と非表示のカレンダーは通知しません。",
  "settings.reminders.timed": "予定",
  "settings.reminders.allDay": "終日の予定",
  "settings.reminders.browser": "このブラウザで通知を表示",
  "settings.reminders.browserCaption":
    "デスクトップアプリでは常に表示されます。ブラウザでは、タブを開いている間だけ表示されます。",
  "settings.travel.title": "移動のデフォルト",
  "settings.travel.caption":
    "予定に移動時間を追加するときのデフォルトです。直前に出発できる予定がないときは、自宅と職場が出発地の候補になります。",
  "settings.travel.koreaHint":
    "韓国では移動ルートの検索がほとんど機能しません。Google マップが韓国国内のルートに対応していないため、移動時間が表示されないか、正確でないことがあります。",
  "settings.travel.mode": "移動手段",
  "settings.travel.buffer": "余裕時間",
  "settings.travel.home": "自宅",
  "settings.travel.work": "職場",
  "settings.override.active": (zone) => `別のタイムゾーンで表示中: ${zone}`,
  "settings.override.revert": "元に戻す",
  "settings.premium.caption":
    "フレンズ＆ファミリー ベータの期間中は無料です。機能をオフにすると、アプリ全体で非表示になります。",
  "settings.premium.travel": "移動時間",
  "settings.premium.travelDesc": "カレンダーの予定の間に、ワンタップで移動ブロックを追加",
  "settings.premium.quickadd": "なんでもキャプチャ",
  "settings.premium.quickaddDesc":
    "文章を入力するかスクリーンショットをドロップすると、確認するだけの予定の下書きができます",
  "settings.premium.review": "週間ナラティブ",
  "settings.premium.reviewDesc": "週間レビューの中で、AI が一週間をまとめて振り返ります",
  "settings.shortcuts.title": "キーボードショートカット",
  "settings.shortcuts.intro":
    "<1>?</1> または <2>⌘</2><3>/</3> を押すと、キーボードから手を離さずにいつでもこの一覧を開けます。",
  "settings.shortcuts.systemMissing":
    "デスクトップが Ferrowin のシステム全体のショートカット <1>Super+Shift+K</1> を許可していません。どこからでもコマンドパレットを開くには、デスクトップのキーボード設定で <2>xdg-open ferrowin://palette</2> を実行するカスタムショートカットを追加してください。",
  "settings.about.acknowledgements": "謝辞",
  "settings.about.credits":
    "地区名は <1>Pediacities NYC Neighborhoods</1>（CC BY 3.0）を簡略化したものです。場所、ルート、地図は Google Maps Platform を利用しています。",
  "settings.about.bundled":
    "都市名は GeoNames（CC BY 4.0）、タイムゾーンは IANA タイムゾーンデータベース（パブリックドメイン）によるものです。React（MIT）、temporal-polyfill（MIT）、DOMPurify（Apache-2.0 または MPL-2.0）、nlohmann/json（MIT）を使用しています。",

  // sync
  "sync.justNow": "たった今",
  "sync.minAgo": (minutes) => `${minutes}分前`,
  "sync.atTime": (clock) => clock,

  // synced
  "synced.never": "まだ同期していません",
  "synced.justNow": "たった今同期",
  "synced.minutes": (minutes) => `${minutes}分前に同期`,
  "synced.hours": (hours) => `${hours}時間前に同期`,
  "synced.days": (days) => `${days}日前に同期`,

  // tz
  "tz.caption":
    "メインのタイムゾーンがグリッドの基準になります。時刻の列として、さらに3つまで追加できます。",
  "tz.viewing": (city, label) => `${city}の時刻で表示中（${label}）`,
  "tz.back": "自分の時刻に戻る",
  "tz.settingsTitle": "タイムゾーン",
  "tz.primary": "メイン",
  "tz.followsBrowser": "ブラウザに合わせる",
  "tz.additional": "追加のタイムゾーン",
  "tz.search": "都市名、略称、時差で検索…",
  "tz.full": "時刻の列は最大4つです。追加するには1つ削除してください。",
  "tz.setPrimary": "メインにする",
  "tz.empty": "追加した時刻の列は、カレンダーの左側に表示されます。",
  "tz.dragReorder": "ドラッグで並べ替え",
  "tz.reorder": (zone) => `${zone} を並べ替え`,
  "tz.label": (zone) => `${zone} のラベル`,
  "tz.remove": (zone) => `${zone} を削除`,
  "tz.override.confirm": "このタイムゾーンで表示",
  "tz.override.empty": "一致するタイムゾーンがありません",

  // action
  "action.tryAgain": "再試行",
  "action.add": "追加",
  "action.move": "移動",
  "action.close": "閉じる",
  "action.dismiss": "閉じる",
  "action.cancel": "キャンセル",
  "action.create": "作成",
  "action.save": "保存",

  // splash
  "splash.linked.title": "アカウントを接続しました",
  "splash.linked.body": (email) =>
    `<1>${email}</1> を Ferrowin アカウントに接続しました。このタブを閉じ、元のウィンドウに戻って再読み込みすると表示されます。`,
  "splash.apiDown": "現在 Ferrowin に接続できません。サーバーが起動中の可能性があります。",
  "splash.tagline": "道を知っているカレンダー。",
  "splash.signIn": "Google でサインイン",
  "splash.signInHint":
    "以前に接続した Google アカウントを使うと、あなたの Ferrowin アカウントが開きます。それ以外のアカウントでは新しいアカウントが作成されます。",
  "splash.legal":
    "続行すると、<1>利用規約</1>と<2>プライバシーポリシー</2>に同意したものとみなされます。",

  // err
  "err.browserNotificationsDenied":
    "このサイトの通知はブロックされています。ブラウザのサイト設定で許可してください",
  "err.auth.access_denied": "Google のサインインが完了前にキャンセルされました。",
  "err.auth.invalid_state": "サインインリンクの有効期限が切れました。最初からやり直してください。",
  "err.auth.no_refresh_token":
    "Google が Ferrowin にオフラインアクセスを許可しませんでした。Google アカウントのサードパーティ アクセスの設定で Ferrowin を削除してから、もう一度お試しください。",
  "err.auth.account_belongs_to_other_user":
    "この Google アカウントは、すでに別の Ferrowin アカウントに接続されています。そのアカウントでサインインし、設定 → アカウントから接続を解除してから、ここで接続してください。",
  "err.auth.desktop_signin_failed": "サインインが完了しませんでした。もう一度お試しください。",
  "err.auth.calendar_scope_missing":
    "サインイン時に Google カレンダーへのアクセスのチェックが外されていました。Ferrowin はこのアクセスがないと動作しません。もう一度お試しいただき、「Google カレンダー」にチェックを入れたままにしてください。",
  "err.auth.generic": (code) => `サインインに失敗しました（${code}）。もう一度お試しください。`,
  "err.dayLogSave": "一日の記録を保存できませんでした。元に戻しました",
  "err.weekLoad": "週を読み込めませんでした。もう一度お試しください",
  "err.weekNoteSave": "週のメモを保存できませんでした。もう一度お試しください",
  "err.reviewQuota": "本日のナラティブ生成の上限に達しました。明日もう一度お試しください",
  "err.reviewGenerate": "ナラティブを生成できませんでした。もう一度お試しください",
  "err.reviewNetwork": "ナラティブを生成できませんでした。ネットワークエラーです",
  "err.settingsSave": "設定を保存できませんでした。もう一度お試しください",
  "err.moveOfferExpired":
    "移動の提案の有効期限が切れました。もう一度アカウントを接続してやり直してください",
  "err.linkStart": "アカウントの接続を開始できませんでした。もう一度お試しください",
  "err.openFailed": "ブラウザーを開けませんでした。次のアドレスを任意のブラウザーで開いてください:",
  "err.desktopOtherUser": "この Google アカウントは別の Ferrowin ユーザーのものです",
  "err.accountDisconnect": "アカウントの接続を解除できませんでした。もう一度お試しください",
  "err.connectionDisconnect": "接続を解除できませんでした。もう一度お試しください",
  "err.listUpdate": "リストを更新できませんでした。元に戻しました",
  "err.taskCreate": "タスクを追加できませんでした。保存されていません",
  "err.taskNetwork": "タスクを更新できませんでした。ネットワークエラーです",
  "err.taskComplete": "タスクを完了できませんでした。元に戻しました",
  "err.taskReopen": "タスクを未完了に戻せませんでした。元に戻しました",
  "err.habitCheckin": "習慣をチェックインできませんでした。元に戻しました",
  "err.habitClear": "チェックインを取り消せませんでした。元に戻しました",
  "err.habitSkip": "習慣をスキップできませんでした。元に戻しました",
  "err.changeSave": "変更を保存できませんでした。元に戻しました",
  "err.formNetwork": "ネットワークエラーです。もう一度お試しください",
  "err.formRequest": (status) => `リクエストに失敗しました（${status}）`,
  "err.rsvpNetwork": "出欠の返事を送信できませんでした。ネットワークエラーです",
  "err.rsvp": (reason) => `出欠の返事を送信できませんでした（${reason}）`,
  "err.autoDeclineNetwork": "自動辞退を更新できませんでした。ネットワークエラーです",
  "err.autoDecline": (reason) => `自動辞退を更新できませんでした（${reason}）`,
  "err.deleteNetwork": "予定を削除できませんでした。ネットワークエラーです",
  "err.deleteReadOnly": "予定を削除できませんでした。このカレンダーは読み取り専用です",
  "err.delete": (reason) => `予定を削除できませんでした（${reason}）`,
  "err.moveNetwork": "予定を移動できませんでした。ネットワークエラーです",
  "err.moveReadOnly": "予定を移動できませんでした。このカレンダーは読み取り専用です",
  "err.move": (reason) => `予定を移動できませんでした（${reason}）`,
  "err.readOnlyDrag": "このカレンダーは読み取り専用のため、予定を移動できません",
  "err.notificationsDenied":
    "Ferrowin の通知がオフになっています。システム設定 › 通知 でオンにしてください",
  "err.travel.transit_unavailable_japan":
    "現在、日本国内の公共交通機関のルートは利用できません。車か徒歩をお試しください。",
  "err.travel.no_route": "この移動のルートが見つかりませんでした。",
  "err.travel.network": "移動時間を追加できませんでした。ネットワークエラーです",
  "err.travel.generic": (reason) => `移動時間を追加できませんでした: ${reason}`,

  // banner
  "banner.offline": "オフラインです。最後に読み込んだ予定を表示しています",
  "banner.tryNow": "今すぐ再試行",
  "banner.openAccounts": "アカウントを開く",
  "banner.move": (email) =>
    `<1>${email}</1> は別の Ferrowin アカウントに属しています。カレンダーごと、このアカウントに移動しますか？`,
  "banner.move.cta": "ここに移動",
  "banner.move.fallbackAccount": "その Google アカウント",
  "banner.welcome": (email) =>
    `このサインインで、<1>${email}</1> に紐づく新しい Ferrowin アカウントが作成されました。ほかのカレンダーも表示するには、別の Google アカウントを接続してください。すでに Ferrowin アカウントをお持ちの場合は、そのアカウントを作成したときの Google アカウントでサインインしてください。`,
  "banner.welcome.fallbackAccount": "この Google アカウント",
  "banner.people":
    "サインイン時に連絡先へのアクセスのチェックが外されていたため、参加者の名前が表示されないことがあります。あとで許可するには、設定 → アカウントからアカウントを再接続してください。",

  // sidebar
  "sidebar.hide": "サイドバーを隠す",
  "sidebar.hideTitle": "カレンダーを隠す（[ キー）",
  "sidebar.show": "サイドバーを表示",
  "sidebar.showTitle": "カレンダーを表示（[ キー）",
  "sidebar.calendars": "カレンダー",
  "sidebar.reconnect": "再接続",
  "sidebar.showCalendar": "カレンダーを表示",
  "sidebar.hideCalendar": "カレンダーを非表示",
  "sidebar.informationalOn": "参考情報として表示中。クリックで通常の表示に戻します",
  "sidebar.informationalOff": "参考情報として表示（通常の予定より控えめに表示）",
  "sidebar.addCalendar": "+ カレンダーを追加",
  "sidebar.resizer": "ドラッグで幅を変更 · ダブルクリックで元に戻す",

  // topbar
  "topbar.monthView": "月表示（M）",
  "topbar.weeklyReview": "週間レビュー（⇧J）",
  "topbar.wrapLastWeek": "先週を締めくくる（⇧J）",
  "topbar.week": (week) => `第${week}週`,
  "topbar.today": "今日",
  "topbar.settingsTitle": "設定（⌘,）",
  "topbar.tasksTitle": "タスク（L）",

  // nav
  "nav.prev": (unit) => `前の${unit}`,
  "nav.next": (unit) => `次の${unit}`,
  "nav.unit.day": "日",
  "nav.unit.3days": "3日間",
  "nav.unit.week": "週",
  "nav.unit.month": "月",
  "nav.unit.year": "年",

  // capture
  "capture.title": "なんでもキャプチャ（⌘K）",
  "capture.placeholder": "なんでもキャプチャ…",
  "capture.hint.title": "✨ 新機能: なんでもキャプチャ",
  "capture.hint.body": "<1>「火曜13時 サムとランチ」</1>と入力するだけで、予定の下書きができます。",
  "capture.hint.image": "画像の貼り付けもできます: 招待メール、チラシ、チャットのメッセージなど。",
  "capture.hint.gotIt": "了解",
  "capture.tip":
    "ヒント: 次からは ⌘K を押して予定を入力するか、スクリーンショットをドロップするだけです",
  "capture.err.limit":
    "本日のキャプチャの上限に達しました。グリッドをクリックまたはドラッグして作成してください",
  "capture.err.tooLarge": "画像が大きすぎます。小さい画像をお試しください",
  "capture.err.noVision": "現在、画像の読み取りは利用できません。予定を入力してください",
  "capture.err.failed": "キャプチャに失敗しました。グリッドから作成してください",
  "capture.err.image": "画像を読み込めませんでした。別の画像をお試しください",
  "capture.parse.fallback":
    "AI を利用できなかったため、簡易的に解析しました。作成する前に内容を確認してください",
  "capture.parse.unresolved": (names) =>
    `${names} の連絡先が見つかりません。メールアドレスで追加してください`,

  // tasks
  "tasks.title": "タスク",
  "tasks.syncing": "同期中…",
  "tasks.refresh": "タスクを更新",
  "tasks.refreshSynced": (status) => `タスクを更新 · 最終同期 ${status}`,
  "tasks.hide": "タスクを隠す",
  "tasks.hideTitle": "タスクを隠す（L キー）",
  "tasks.section.overdue": "期限切れ",
  "tasks.section.today": "今日",
  "tasks.section.upcoming": "今後",
  "tasks.section.noDue": "期限なし",
  "tasks.section.completed": "完了",
  "tasks.section.earlier": "以前",
  "tasks.section.habits": "習慣",
  "tasks.untitled": "無題",
  "tasks.fallbackTask": "タスク",
  "tasks.fallbackHabit": "習慣",
  "tasks.fallbackProvider": "接続先",
  "tasks.complete": (title) => `${title}を完了`,
  "tasks.reopen": (title) => `${title}を未完了に戻す`,
  "tasks.reopenIn": (provider) => `${provider}で未完了に戻す`,
  "tasks.checkIn": (habit) => `${habit}をチェックイン`,
  "tasks.clearCheckIn": (habit) => `${habit}のチェックインを取り消す`,
  "tasks.skip": (habit) => `今日は${habit}をスキップ`,
  "tasks.clearSkip": (habit) => `${habit}のスキップを取り消す`,
  "tasks.skipped": "スキップ済み",
  "tasks.lockedComplete": (provider) => `完了するには${provider}の再接続が必要です`,
  "tasks.lockedCheckIn": (provider) => `チェックインするには${provider}の再接続が必要です`,
  "tasks.cantComplete": (provider) => `${provider}のタスクを完了できません。`,
  "tasks.cantCompleteHabits": (provider) => `${provider}の習慣を完了できません。`,
  "tasks.tally": (count) => `${count}回`,
  "tasks.loggedInProvider": (provider) => `${provider}で記録します（ここでは読み取り専用）`,
  "tasks.approxTime": "おおよその時刻",
  "tasks.due.yesterday": "昨日",
  "tasks.due.daysAgo": (days) => `${days}日前`,
  "tasks.due.tomorrow": "明日",
  "tasks.due.withTime": (date, clock) => `${date} ${clock}`,
  "tasks.empty.offline": "オフラインです。最後に読み込んだタスクを表示しています",
  "tasks.empty.connect": "Google Tasks か TickTick を接続すると、ここにタスクが表示されます。",
  "tasks.empty.connectCta": "設定で接続",
  "tasks.empty.reauth": "タスクの接続を再接続する必要があります。",
  "tasks.empty.reauthCta": "設定で再接続",
  "tasks.empty.syncing": "タスクを同期しています…",
  "tasks.empty.hidden": "すべてのリストが非表示になっています。",
  "tasks.empty.hiddenCta": "設定で管理",
  "tasks.empty.none": "タスクはまだありません。",
  "tasks.add.placeholder": "タスクを追加",
  "tasks.add.due": "期限",
  "tasks.add.list": "リスト",
  "tasks.add.repeat": "繰り返し",
  "tasks.add.repeatNone": "繰り返さない",

  // event
  "event.create": "予定を作成",
  "event.edit": "予定を編集",
  "event.delete": "予定を削除",
  "event.duplicate": "別のカレンダーにコピー",
  "event.alsoOn": "ほかのカレンダー:",
  "event.kind.focus": "集中時間",
  "event.kind.ooo": "不在",
  "event.autoDecline": "招待を自動で辞退",
  "event.allDay": "終日",
  "event.going": "参加しますか？",
  "event.join": (service) => `${service}に参加`,
  "event.you": "あなた",
  "event.organizer": "主催者",
  "event.moreAttendees": (count) => `ほか${count}人`,
  "event.task": "タスク",

  // rsvp
  "rsvp.yes": "はい",
  "rsvp.no": "いいえ",
  "rsvp.maybe": "未定",
  "rsvp.invited": "招待",
  "rsvp.declined": "辞退",

  // travel
  "travel.add": "移動時間を追加",
  "travel.from": "出発地",
  "travel.current": "現在地",
  "travel.other": "その他…",
  "travel.locating": "現在地を取得中…",
  "travel.locateFailed": "現在地を取得できませんでした。権限を確認してください。",
  "travel.fromPlaceholder": "出発地の住所…",
  "travel.noTransitJp":
    "Google では日本国内の公共交通機関のルートを利用できません。車か徒歩を選んでください。",
  "travel.preview": "ルートをプレビュー ↗",
  "travel.mode.train": "電車",
  "travel.mode.bus": "バス",
  "travel.mode.drive": "車",
  "travel.mode.walk": "徒歩",

  // month
  "month.more": (count) => `ほか${count}件`,
  "month.completed": (count) => `${count}件完了`,
  "month.openWeek": (week) => `${week}の週を開く`,

  // log
  "log.inferred": "Ferrowin が気づいた時刻で記録しています。TickTick は正確な時刻を報告しません",

  // move
  "move.confirm": (target) => `${target}に移動しますか？`,
  "move.changeTo": (range) => `${range}に変更しますか？`,
  "move.inviteeWarn":
    "あなたはこの予定の招待客です。主催者側の予定には反映されないことがあります。",

  // daylog
  "daylog.mark": "一日の記録",
  "daylog.aria": (date) => `${date}の記録`,
  "daylog.nudgeYesterday": "昨日がまだ締めくくられていません。← で切り替え",
  "daylog.nudgeLastWeek": "先週がまだ締めくくられていません",
  "daylog.notePlaceholder": "今日のひとこと",

  // note
  "note.left": (left) => `残り${left}文字`,
  "note.long": (left) => `${left} · 一日のメモとしては長めです`,

  // mood
  "mood.1": "つらい",
  "mood.2": "いまいち",
  "mood.3": "ふつう",
  "mood.4": "よい",
  "mood.5": "最高",

  // review
  "review.title": "週間レビュー",
  "review.forWeek": (week) => `${week}の週間レビュー`,
  "review.changeWeek": "週を切り替え",
  "review.loading": "読み込み中…",
  "review.moods": "気分",
  "review.empty": "今週はまだ何も記録されていません。",
  "review.narrative": "ナラティブ",
  "review.narrativeInfo":
    "予定、気分、メモをもとに AI が書く一週間のまとめです。リクエストするまで何も生成されません。",
  "review.teaserBadge": "✨ プレミアム",
  "review.summarizing": "一週間をまとめています…",
  "review.unavailable": "AI ナラティブは利用できません。",
  "review.generate": "生成",
  "review.regenerate": "週が変わりました · 再生成",
  "review.chain.title": "最近の週",
  "review.chain.count": (weeks) => `今年 ${weeks} 週を記録`,
  "review.chain.start": "下にメモを書いて、最初の週を締めくくりましょう",
  "review.chain.dotWrapped": (week) => `${week} · 締めくくり済み`,
  "review.wrapped": (week, count) => `第${week}週を締めくくりました · ${count}`,
  "review.note": "あなたのメモ",
  "review.notePlaceholder": "今週、続けたいことや変えたいことは？",
  "review.consent": "ナラティブを書くために、今週の予定とメモが AI サービスに送信されます。",
  "review.consent.cta": "オンにする",

  // task
  "task.noTitle": "（タイトルなし）",

  // form
  "form.title": "予定のタイトル",
  "form.calendar": "カレンダー",
  "form.busy": "予定あり",
  "form.free": "空き時間",
  "form.location": "場所を追加",
  "form.removeLocation": "場所を削除",
  "form.conferencing": "ビデオ会議",
  "form.conf.none": "ビデオ会議なし",
  "form.conf.create": "Google Meet を作成",
  "form.conf.paste": "既存のリンクを貼り付け",
  "form.meetingLink": "会議のリンク",
  "form.attendees": "ゲストを追加",
  "form.addAttendee": "参加者を追加…",
  "form.removeAttendee": (attendee) => `${attendee}を削除`,
  "form.description": "説明を追加",
  "form.repeat": "繰り返し",
  "form.repeat.none": "繰り返さない",
  "form.repeat.custom": "カスタム…",
  "form.repeat.every": "間隔",
  "form.repeat.interval": "繰り返しの間隔",
  "form.repeat.unit": "繰り返しの単位",
  "form.repeat.days": "日ごと",
  "form.repeat.weeks": "週ごと",
  "form.repeat.months": "か月ごと",
  "form.repeat.years": "年ごと",
  "form.repeat.ends": "終了",
  "form.repeat.never": "なし",
  "form.repeat.onDate": "日付を指定",
  "form.repeat.after": "回数を指定",
  "form.repeat.endsOn": "終了日",
  "form.repeat.count": "回数",
  "form.repeat.occurrences": "回",
  "form.time.edit": "日時を編集",
  "form.time.startDate": "開始日",
  "form.time.startTime": "開始時刻",
  "form.time.endTime": "終了時刻",
  "form.time.endDate": "終了日",
  "form.time.addEndDate": "+ 終了日",
  "form.time.allDay": "終日",
  "form.time.tz": "タイムゾーン",
  "form.time.expand": "タイムラインで表示",
  "form.time.timeline": "タイムライン",
  "form.time.openTimeline": "タイムゾーンのタイムラインを開く",

  // weekday: index 0 is Monday; the shorter forms are all the single character
  "weekday.long": indexed(WEEKDAY_CHARS.map((c) => `${c}曜日`)),
  "weekday.short": indexed(WEEKDAY_CHARS),
  "weekday.min": indexed(WEEKDAY_CHARS),
  "weekday.narrow": indexed(WEEKDAY_CHARS),

  // recur
  "recur.daily": "毎日",
  "recur.weekday": "平日（月〜金）",
  "recur.weeklyOn": (weekday) => `毎週${weekday}`,
  "recur.monthlyOn": (week, weekday) => `毎月第${week}${weekday}`,
  "recur.annuallyOn": (month, day) =>
    Number.isInteger(month) && month >= 1 && month <= 12 ? `毎年${month}月${day}日` : "",

  // place
  "place.openMaps": "Google マップで開く",
  "place.add": (label) => `${label}を追加…`,
  "place.remove": (label) => `${label}を削除`,

  // tzt
  "tzt.aria": "タイムゾーンをまたいだ日程調整",
  "tzt.title": "複数のタイムゾーン",
  "tzt.close": "タイムラインを閉じる",
  "tzt.band": "予定の時間",
  "tzt.range": (start, end) => `${start}〜${end}`,
  "tzt.hint": "帯をドラッグして日時を変更 · 端をドラッグして長さを変更",

  // cmd
  "cmd.new": "新機能",
  "cmd.section.actions": "アクション",
  "cmd.section.view": "表示",
  "cmd.tzOverride": "別のタイムゾーンで表示",
  "cmd.tzOverride.detail":
    "別のタイムゾーンの時刻で予定を表示します。表示だけで、何も保存されません",
  "cmd.dayLog": "一日を締めくくる",
  "cmd.dayLog.detail": "今日の気分と短いメモを記録します",
  "cmd.weeklyReview": "一週間を締めくくる",
  "cmd.weeklyReview.detail": "一週間の気分、AI のナラティブ、あなたのメモ",
  "cmd.view.day": "日表示",
  "cmd.view.3days": "3日表示",
  "cmd.view.week": "週表示",
  "cmd.view.month": "月表示",
  "cmd.view.year": "年表示",
  "cmd.today": "今日に移動",
  "cmd.tasks.detail": "Google Tasks と TickTick のリストをカレンダーの横に表示します",
  "cmd.sidebar": "カレンダーの表示を切り替え",

  // shortcut
  "shortcut.palette": "クイックアクション（別名）",
  "shortcut.capture": "クイックアクションとキャプチャ",
  "shortcut.views": "日 · 週 · 月 · 年",
  "shortcut.step": "前へ · 次へ",
  "shortcut.zoom": "時間の拡大・縮小（ピンチでも可）",

  // anybox
  "anybox.aria": "クイックアクションとキャプチャ",
  "anybox.drop": "画像をドロップして添付",
  "anybox.removeImage": "画像を削除",
  "anybox.ph.image": "画像を添付しました。Enter で作成",
  "anybox.ph.capture": "コマンドか「火曜13時 サムとランチ」のように入力",
  "anybox.ph.command": "コマンドを入力…",
  "anybox.captureImage": "画像から予定を作成",
  "anybox.captureText": (text) => `予定を作成: 「${text}」`,
  "anybox.noMatch": "一致するコマンドがありません",
  "anybox.parsing": "解析中…",
  "anybox.footDraft": "予定の下書き",
  "anybox.footRun": "実行",
  "anybox.footClose": "閉じる",
  "anybox.footAttach": "または画像を添付",

  // toast
  "toast.undo": "元に戻す",
  "toast.moved": (target) => `${target}に移動しました`,
  "toast.ticktickConnected": "TickTick を接続しました",

  // dev
  "dev.captureReset": "キャプチャの案内をリセットしました。吹き出しとヒントが再び表示されます",
  "dev.badgesReset":
    "新機能のバッジをリセットしました。⌘K ボックスで新しい機能が再び強調表示されます",

  // reminders
  "reminder.alert.now": (title) => `${title}がまもなく始まります`,
  "reminder.alert.inMinutes": (title, n) => `${title}まであと${n}分`,
  "reminder.alert.inHours": (title, n) => `${title}まであと${n}時間`,
  "reminder.alert.inDays": (title, n) => `${title}まであと${n}日`,
  "reminder.alert.today": (title) => `今日は${title}`,
  "reminder.alert.tomorrow": (title) => `明日は${title}`,
  "reminder.field": "通知",
  "reminder.calendarDefault": "カレンダーのデフォルト",
  "reminder.none": "通知なし",
  "reminder.add": "通知を追加",
  "reminder.custom": "カスタム…",
  "reminder.remove": (label) => `${label}を削除`,
  "reminder.atStart": "開始時",
  "reminder.minutesBefore": (n) => `${n}分前`,
  "reminder.hoursBefore": (n) => `${n}時間前`,
  "reminder.daysBefore": (n) => `${n}日前`,
  "reminder.onTheDayAt": (at) => `当日 ${at}`,
  "reminder.daysBeforeAt": (n, at) => `${n}日前 ${at}`,
  "reminder.customMinutes": "何分前",
  "reminder.customDays": "何日前",
  "reminder.customAt": "時刻",
  // accessibility
  "a11y.separator": "、",
  "a11y.timeRange": (from, to) => `${from}～${to}`,
  "a11y.calendar": (name) => `カレンダー「${name}」`,
  "a11y.response.accepted": "参加",
  "a11y.response.declined": "不参加",
  "a11y.response.tentative": "未定",
  "a11y.response.needsAction": "未回答",
  "a11y.events": "予定",
  "a11y.allDayEvents": "終日の予定",
  "a11y.monthEvents": "月の予定",
  "a11y.yearDays": "年の日付",
};
