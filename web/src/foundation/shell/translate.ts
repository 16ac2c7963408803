export type { MessageKey, Translator as Translate } from "../../lang";
