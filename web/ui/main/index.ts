/** The main screen: header, login card, offline card and the signed-in user's card. */
export { Header } from './Header';
export { LoginCard } from './LoginCard';
export { OfflineCard } from './OfflineCard';
export { UserCard } from './UserCard';
