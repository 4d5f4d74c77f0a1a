// The user's fonts: the ones uploaded here (share, update, take down, delete) and the ones added
// from the community (remove), both narrowed by the style filter.
import { useState } from 'react';
import type { CommunityTotals } from '../../cloud/brushes';
import { FONT_STYLES, type FontStore, type UserFont } from '../../cloud/fonts';
import { HeartsAndDownloads } from '../common/Counts';
import { FontPreview } from './FontPreview';
import {
  ActionButton,
  CardGrid,
  EmptyState,
  ErrorLine,
  ItemCard,
  Pill,
  PublishedCounts,
  SectionHeading,
} from './ItemParts';
import { StyleFilterGroup } from './ListControls';
import { countOf, matchesStyle, styleWord, type StyleFilter } from './hubRules';
import type { HubAuthor, HubChange } from './useHubData';
import { useRunning } from './useRunning';

export const styleLabel = (font: { fontStyle: string }) =>
  FONT_STYLES.find((style) => style.id === font.fontStyle)?.label ?? 'Sans serif';

export interface YourFontsProps {
  fonts: readonly UserFont[];
  store: FontStore;
  author: HubAuthor;
  totals: CommunityTotals;
  afterChange: (change: HubChange) => void;
}

const FILTERED_EMPTY_TEXT = 'Try another style or switch back to All.';

export function YourFonts(props: YourFontsProps) {
  const { store } = props;
  const running = useRunning();
  const [filter, setFilter] = useState<StyleFilter>('all');
  const [shareError, setShareError] = useState('');
  const [takeDownError, setTakeDownError] = useState('');
  const kept = props.fonts.filter((font) => matchesStyle(font.fontStyle, filter));
  const uploaded = kept.filter((font) => !font.sourceCommunityFontId);
  const saved = kept.filter((font) => font.sourceCommunityFontId);
  const allUploaded = props.fonts.filter((font) => !font.sourceCommunityFontId);

  const share = (font: UserFont) =>
    running.run(font.id, 'share', async () => {
      setShareError('');
      const answer = await store.publishFont({
        userFontId: font.id,
        name: font.name,
        description: font.description,
        authorDisplayName: props.author.displayName,
        authorAvatarUrl: props.author.avatarUrl,
      });
      if ('error' in answer) return setShareError(answer.error);
      const linked = await store.linkUserFontToCommunity(font.id, answer.font.id);
      if (linked.error) return setShareError(linked.error);
      props.afterChange('shared');
    });

  const takeDown = (font: UserFont, communityId: string) =>
    running.run(font.id, 'takeDown', async () => {
      setTakeDownError('');
      const answer = await store.takeDownFont(communityId);
      if (answer.error) return setTakeDownError(answer.error);
      props.afterChange('shared');
    });

  const remove = (font: UserFont) =>
    running.run(font.id, 'delete', async () => {
      await store.deleteUserFont(font.id);
      props.afterChange('own');
    });

  const uploadedCard = (font: UserFont) => {
    const busy = running.of(font.id);
    const communityId = font.communityFontId;
    return (
      <ItemCard
        key={font.id}
        name={font.name}
        preview={<FontPreview name={font.name} source={font.fileUrl} lazy />}
        actions={
          <>
            <ActionButton
              icon="fi-rr-share"
              label={communityId ? 'Update' : 'Share'}
              runningLabel="Sharing…"
              running={busy === 'share'}
              disabled={busy !== null}
              onClick={() => void share(font)}
            />
            {communityId && (
              <ActionButton
                icon="fi-rr-cloud-disabled"
                label="Take down"
                runningLabel="Taking down…"
                running={busy === 'takeDown'}
                disabled={busy !== null}
                onClick={() => void takeDown(font, communityId)}
              />
            )}
            <ActionButton
              icon="fi-rr-trash"
              label="Delete"
              danger
              disabled={busy !== null}
              onClick={() => void remove(font)}
            />
          </>
        }
      >
        <div className="flex items-center gap-2">
          <p className="truncate text-sm font-semibold text-neutral-900">{font.name}</p>
          {communityId && <Pill tone="green">Shared</Pill>}
        </div>
        <p className="text-xs text-neutral-600">{styleLabel(font)}</p>
        <p className="line-clamp-2 text-xs text-neutral-500">{font.description || 'Custom font'}</p>
        {communityId && (
          <PublishedCounts
            hearts={font.communityHeartsCount ?? 0}
            downloads={font.communityDownloadsCount ?? 0}
          />
        )}
      </ItemCard>
    );
  };

  const savedCard = (font: UserFont) => (
    <ItemCard
      key={font.id}
      name={font.name}
      preview={<FontPreview name={font.name} source={font.fileUrl} lazy />}
      actions={
        <ActionButton
          icon="fi-rr-trash"
          label="Remove"
          danger
          disabled={running.of(font.id) !== null}
          onClick={() => void remove(font)}
        />
      }
    >
      <p className="truncate text-sm font-semibold text-neutral-900">{font.name}</p>
      <p className="text-xs text-neutral-600">{styleLabel(font)}</p>
      <p className="truncate text-xs text-neutral-500">
        by {font.authorDisplayName?.trim() || 'Community'}
      </p>
    </ItemCard>
  );

  /** A section's cards, or what to say when it has none (at all, or under the filter). */
  const cardsOr = (
    fonts: readonly UserFont[],
    label: string,
    card: (font: UserFont) => React.ReactNode,
    empty: { title: string; text: string },
  ) => {
    if (fonts.length > 0) return <CardGrid label={label}>{fonts.map(card)}</CardGrid>;
    if (filter !== 'all') {
      return <EmptyState title={`No ${styleWord(filter)} fonts`} text={FILTERED_EMPTY_TEXT} />;
    }
    return <EmptyState title={empty.title} text={empty.text} />;
  };

  const anyShared = allUploaded.some((font) => font.communityFontId);
  return (
    <div className="flex flex-col gap-8">
      {(shareError || takeDownError) && (
        <div className="flex flex-col gap-1">
          <ErrorLine message={shareError} />
          <ErrorLine message={takeDownError} />
        </div>
      )}
      <section>
        <SectionHeading
          title="Uploaded by you"
          text="Fonts you've uploaded. Share them with the community."
          aside={
            <>
              <span className="text-sm text-neutral-600" data-testid="uploaded-count">
                {countOf(allUploaded.length, 'font', 'fonts')}
              </span>
              {anyShared && (
                <HeartsAndDownloads
                  hearts={props.totals.totalHearts}
                  downloads={props.totals.totalDownloads}
                />
              )}
              {props.fonts.length > 0 && <StyleFilterGroup value={filter} onChange={setFilter} />}
            </>
          }
        />
        {cardsOr(uploaded, 'Uploaded by you', uploadedCard, {
          title: 'Nothing uploaded yet',
          text: 'Head to the Upload tab to add your first font.',
        })}
      </section>
      <section>
        <SectionHeading
          title="Saved from community"
          text="Fonts you've added from other artists."
        />
        {cardsOr(saved, 'Saved from community', savedCard, {
          title: 'No saved fonts',
          text: 'Browse the Community tab and add fonts you like.',
        })}
      </section>
    </div>
  );
}
