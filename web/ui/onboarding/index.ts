/** The first-run wizard. */
export { OnboardingWizard } from './OnboardingWizard';
