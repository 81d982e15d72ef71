// The voice meter, bundled on its own and emitted as a same-origin script file: an audio worklet
// module from a blob or data URL would be refused by the desktop host's script policy.
export { default } from './voiceMeterProcessor.ts?worker&url';
