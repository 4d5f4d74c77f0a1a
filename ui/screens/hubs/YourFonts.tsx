// The user's fonts: the ones uploaded here (share, update, take down, delete) and the ones added
// from the community (remove), both narrowed by the style filter.
import { useMemo, useState } from 'react';
import type { CommunityTotals } from '../../cloud/brushes';
import { FONT_STYLES, type FontStore, type UserFont } from '../../cloud/fonts';
import { HeartsAndDownloads } from '../common/Counts';
import { FontPreview } from './FontPreview';
import { ItemCard } from './ItemParts';
import { StyleFilterGroup } from './ListControls';
import {
  ErrorLines,
  ItemSection,
  OwnCount,
  OwnTitle,
  RemoveButton,
  SavedBy,
  SharingButtons,
} from './OwnItemParts';
import { countOf, matchesStyle, styleWord, type StyleFilter } from './hubRules';
import type { HubAuthor, HubChange } from './useHubData';
import { useOwnSharing, type SharingOperations } from './useOwnSharing';
import { useRunning } from './useRunning';

export const styleLabel = (font: { fontStyle: string }) =>
  FONT_STYLES.find((style) => style.id === font.fontStyle)?.label ?? 'Sans serif';

export function FontStyleLine({ font }: { font: { fontStyle: string } }) {
  return <p className="text-xs text-neutral-600">{styleLabel(font)}</p>;
}

export interface YourFontsProps {
  fonts: readonly UserFont[];
  store: FontStore;
  author: HubAuthor;
  totals: CommunityTotals;
  afterChange: (change: HubChange) => void;
}

export function YourFonts(props: YourFontsProps) {
  const { store, author, afterChange } = props;
  const running = useRunning();
  const [filter, setFilter] = useState<StyleFilter>('all');
  const sharingOperations = useMemo<SharingOperations<UserFont>>(
    () => ({
      publish: async (font) => {
        const answer = await store.publishFont({
          userFontId: font.id,
          name: font.name,
          description: font.description,
          authorDisplayName: author.displayName,
          authorAvatarUrl: author.avatarUrl,
        });
        return 'error' in answer ? answer : { communityId: answer.font.id };
      },
      link: store.linkUserFontToCommunity,
      takeDown: store.takeDownFont,
    }),
    [store, author],
  );
  const sharing = useOwnSharing(running, sharingOperations, afterChange);
  const kept = props.fonts.filter((font) => matchesStyle(font.fontStyle, filter));
  const allUploaded = props.fonts.filter((font) => !font.sourceCommunityFontId);

  const remove = (font: UserFont) =>
    running.run(font.id, 'delete', async () => {
      await store.deleteUserFont(font.id);
      afterChange('own');
    });

  const fontCard = (font: UserFont) => {
    const busy = running.of(font.id);
    const communityId = font.communityFontId;
    const savedCopy = font.sourceCommunityFontId !== null;
    return (
      <ItemCard
        key={font.id}
        name={font.name}
        preview={<FontPreview name={font.name} source={font.fileUrl} lazy />}
        actions={
          <>
            {!savedCopy && (
              <SharingButtons
                busy={busy}
                communityId={communityId}
                onShare={() => void sharing.share(font)}
                onTakeDown={(id) => void sharing.takeDown(font, id)}
              />
            )}
            <RemoveButton
              label={savedCopy ? 'Remove' : 'Delete'}
              busy={busy}
              onClick={() => void remove(font)}
            />
          </>
        }
      >
        <OwnTitle name={font.name} shared={!savedCopy && communityId !== null} />
        <FontStyleLine font={font} />
        {savedCopy ? (
          <SavedBy author={font.authorDisplayName} />
        ) : (
          <p className="line-clamp-2 text-xs text-neutral-500">
            {font.description || 'Custom font'}
          </p>
        )}
        {!savedCopy && communityId && (
          <HeartsAndDownloads
            hearts={font.communityHeartsCount ?? 0}
            downloads={font.communityDownloadsCount ?? 0}
            heartsWord="hearts"
          />
        )}
      </ItemCard>
    );
  };

  /** A section's own empty lines, or, under a style, the filter's. */
  const emptyOf = (title: string, text: string) =>
    filter === 'all'
      ? { title, text }
      : {
          title: `No ${styleWord(filter)} fonts`,
          text: 'Try another style or switch back to All.',
        };

  return (
    <div className="flex flex-col gap-8">
      <ErrorLines messages={sharing.errors} />
      <ItemSection
        title="Uploaded by you"
        text="Fonts you've uploaded. Share them with the community."
        aside={
          <>
            <OwnCount
              text={countOf(allUploaded.length, 'font', 'fonts')}
              testId="uploaded-count"
              anyShared={allUploaded.some((font) => font.communityFontId)}
              totals={props.totals}
            />
            {props.fonts.length > 0 && <StyleFilterGroup value={filter} onChange={setFilter} />}
          </>
        }
        items={kept.filter((font) => !font.sourceCommunityFontId)}
        card={fontCard}
        empty={emptyOf('Nothing uploaded yet', 'Head to the Upload tab to add your first font.')}
      />
      <ItemSection
        title="Saved from community"
        text="Fonts you've added from other artists."
        items={kept.filter((font) => font.sourceCommunityFontId)}
        card={fontCard}
        empty={emptyOf('No saved fonts', 'Browse the Community tab and add fonts you like.')}
      />
    </div>
  );
}
