// The command palette and quick add.
export { Palette, type PaletteProps } from "./Palette";
export { paletteCommands, settingsTabs, type PaletteAction, type PaletteCommand } from "./commands";
export { captureHint, formDraftFromCapture, type CaptureReply } from "./captureDraft";
export { markSeen, readCmdSeen } from "./seen";
